// The progress window offscreen, over a fixture history: the table's values,
// the chart's series and points, the questions to practise, the empty state,
// export and clearing with the platform's pickers faked, and its words.

#include "ErrorBox.h"
#include "LanguagePack.h"
#include "Pickers.h"
#include "ProgressWindow.h"
#include "ProgressWords.h"
#include "SqliteHistory.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QDate Today(2026, 12, 14);

QStringList EnglishPack() {
    LanguageLines lines;
    LoadLanguagePack(lines, QStringLiteral(SUMQUILL_DATA_DIR "/english.lng"));
    return lines;
}

// One set of `right` questions right at the first try and `missed` not, of one
// operation and level, played `daysAgo` days before today at 17:00 local time.
void PlaySet(History& history, int operation, int level, int daysAgo, int right, int missed,
             const QString& missedQuestion = QStringLiteral("7 x 8 = ?")) {
    static int sets = 0;
    const QString token = QStringLiteral("set%1").arg(++sets);
    const QDateTime when(Today.addDays(-daysAgo), QTime(17, 0), Qt::OffsetFromUTC, 3600);
    for (int i = 0; i < right + missed; ++i) {
        SolvedQuestion q;
        q.setToken = token;
        q.setStarted = when;
        q.operation = operation;
        q.level = level;
        q.number = i + 1;
        q.shown = when.addSecs(10 * i);
        q.firstTryRight = i < right;
        q.question = q.firstTryRight ? QStringLiteral("%1 + 1 = ?").arg(i) : missedQuestion;
        q.answer = QStringLiteral("1");
        q.wrongClicks = q.firstTryRight ? 0 : 1;
        q.seconds = 3;
        history.recordQuestion(q);
    }
    history.endSet(token, when.addSecs(300), SetEnd::Finished);
}

QStringList RowTexts(const QTableWidget& table) {
    QStringList rows;
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table.columnCount(); ++c)
            cells << (table.item(r, c) ? table.item(r, c)->text() : QString());
        rows << cells.join(u'|');
    }
    return rows;
}

} // namespace

class TestProgressWindow : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(Dir.isValid());
        Path = Dir.filePath(QStringLiteral("history-%1.sqlite").arg(++Files));
        Errors.clear();
        SetErrorBoxRecorderForTesting([this](const QString& text) { Errors << text; });
    }
    void cleanup() {
        SetErrorBoxRecorderForTesting(nullptr);
        SetSaveDialogForTesting(nullptr);
        SetConfirmationForTesting(nullptr);
    }

    void showsTheFiguresOfTheHistory() {
        SqliteHistory history(Path);
        PlaySet(history, 1, 1, 0, 8, 2);  // today
        PlaySet(history, 1, 1, 10, 5, 5); // ten days ago
        PlaySet(history, 3, 2, 2, 9, 1, QStringLiteral("6 x 7 = ?"));
        PlaySet(history, 3, 2, 40, 0, 3); // before the chart
        ProgressWindow window(nullptr, history, EnglishPack(), Today);

        QVERIFY(!window.emptyLabel()->isVisibleTo(&window));
        QVERIFY(window.table()->isVisibleTo(&window));
        QCOMPARE(window.table()->horizontalHeaderItem(4)->text(),
                 QStringLiteral("Right at the first try\nall time"));
        QCOMPARE(window.table()->horizontalHeaderItem(7)->text(),
                 QStringLiteral("Right at the first try\nlast 7 days"));
        QCOMPARE(RowTexts(*window.table()),
                 QStringList({"Add|1|2|20|65 %|1|10|80 %", "Multiply|2|2|13|69 %|1|10|90 %"}));

        QCOMPARE(window.chart()->title(), ProgressText({}, ChartTitleLine));
        const QList<QAbstractSeries*> series = window.chart()->series();
        QCOMPARE(series.size(), 2);
        QStringList lines;
        for (QAbstractSeries* s : series) {
            auto* line = qobject_cast<QLineSeries*>(s);
            QVERIFY(line);
            QStringList points;
            for (const QPointF& p : line->points())
                points << QStringLiteral("%1=%2")
                              .arg(QDateTime::fromMSecsSinceEpoch(qint64(p.x()))
                                       .date()
                                       .toString(Qt::ISODate))
                              .arg(p.y());
            lines << line->name() + u':' + points.join(u' ');
        }
        QCOMPARE(lines, QStringList({"Add:2026-12-04=50 2026-12-14=80", "Multiply:2026-12-12=90"}));
        const auto days = window.chart()->axes(Qt::Horizontal);
        QCOMPARE(days.size(), 1);
        auto* axis = qobject_cast<QDateTimeAxis*>(days.first());
        QVERIFY(axis);
        QCOMPARE(axis->min().date(), Today.addDays(-29));
        QCOMPARE(axis->max().date(), Today);

        QCOMPARE(window.practiseHeading()->text(), QStringLiteral("Worth practising"));
        QCOMPARE(RowTexts(*window.practise()), QStringList({"7 x 8 = ?|10", "6 x 7 = ?|1"}));
        QVERIFY(Errors.isEmpty());
    }

    void emptyHistorySaysSoInWords() {
        SqliteHistory history(Path);
        ProgressWindow window(nullptr, history, EnglishPack(), Today);
        QVERIFY(window.emptyLabel()->isVisibleTo(&window));
        QCOMPARE(window.emptyLabel()->text(), ProgressText({}, NoHistoryLine));
        for (QWidget* hidden : std::initializer_list<QWidget*>{
                 window.table(), window.chartView(), window.practise(), window.practiseHeading()})
            QVERIFY(!hidden->isVisibleTo(&window));
        QVERIFY(!window.exportButton()->isEnabled());
        QVERIFY(!window.clearButton()->isEnabled());
        QVERIFY(window.closeButton()->isEnabled());
    }

    void exportWritesTheHistoryWhereChosen() {
        SqliteHistory history(Path);
        PlaySet(history, 2, 3, 1, 4, 6);
        ProgressWindow window(nullptr, history, EnglishPack(), Today);
        const QString target = Dir.filePath(QStringLiteral("for the teacher.csv"));
        FileDialogRequest asked;
        SetSaveDialogForTesting([&](const FileDialogRequest& request) {
            asked = request;
            return std::optional<QString>(target);
        });
        QTest::mouseClick(window.exportButton(), Qt::LeftButton);
        QCOMPARE(asked.filter, QStringLiteral("CSV files (*.csv)"));
        QCOMPARE(asked.fileName, QStringLiteral("sumquill-history.csv"));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), history.exportCsv());
        QCOMPARE(window.statusLabel()->text(), QStringLiteral("Saved: for the teacher.csv"));

        // Cancelled: nothing written, nothing said.
        SetSaveDialogForTesting([](const FileDialogRequest&) { return std::nullopt; });
        QTest::mouseClick(window.exportButton(), Qt::LeftButton);
        QVERIFY(Errors.isEmpty());

        // A folder that is not there: the error names the file, nothing is left.
        const QString nowhere = Dir.filePath(QStringLiteral("missing/out.csv"));
        SetSaveDialogForTesting([&](const FileDialogRequest&) { return std::optional(nowhere); });
        QTest::mouseClick(window.exportButton(), Qt::LeftButton);
        QCOMPARE(Errors.size(), 1);
        QVERIFY2(Errors[0].startsWith(QStringLiteral("Cannot write file \"") + nowhere + u'"'),
                 qPrintable(Errors[0]));
        QVERIFY(!QFile::exists(nowhere));
        QVERIFY(window.statusLabel()->text().isEmpty());
    }

    void clearAsksFirstAndEmptiesOnlyTheHistory() {
        SqliteHistory history(Path);
        PlaySet(history, 4, 1, 0, 10, 0);
        ProgressWindow window(nullptr, history, EnglishPack(), Today);
        QStringList asked;
        bool answer = false;
        SetConfirmationForTesting([&](const QString& question) {
            asked << question;
            return answer;
        });
        QTest::mouseClick(window.clearButton(), Qt::LeftButton);
        QCOMPARE(asked, QStringList{ProgressText({}, ConfirmClearLine)});
        QVERIFY(!history.isEmpty());
        QVERIFY(window.table()->isVisibleTo(&window));

        answer = true;
        QTest::mouseClick(window.clearButton(), Qt::LeftButton);
        QVERIFY(history.isEmpty());
        QVERIFY(window.emptyLabel()->isVisibleTo(&window));
        QVERIFY(QFile::exists(Path));
        QVERIFY(Errors.isEmpty());
    }

    // Tab reaches the two tables, the chart between them and the three buttons
    // in order; the screen reader hears each table and the chart by its
    // heading, and the buttons without their dots.
    void keyboardReachesEveryControl() {
        SqliteHistory history(Path);
        PlaySet(history, 1, 1, 0, 1, 1);
        ProgressWindow window(nullptr, history, EnglishPack(), Today);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.table()->setFocus();
        QStringList order;
        for (int i = 0; i < 6; ++i) {
            QWidget* focus = QApplication::focusWidget();
            order << (focus ? focus->accessibleName() + u'/' + focus->metaObject()->className()
                            : QStringLiteral("none"));
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        QCOMPARE(order, QStringList({"Progress/QTableWidget",
                                     "Right at the first try, day by day over the last 30 "
                                     "days/QChartView",
                                     "Worth practising/QTableWidget", "Export/QPushButton",
                                     "Clear history/QPushButton", "/QPushButton"}));
        QCOMPARE(QApplication::focusWidget(), window.table());
    }

    // A pack without the window's lines gets the English ones, and the English
    // pack holds exactly the built-in phrases.
    void wordsComeFromThePackOrBuiltInEnglish() {
        const QStringList english = EnglishPack();
        for (const ProgressWord& word : ProgressWords)
            QCOMPARE(english.value(word.line), QString::fromUtf8(word.english));
        // The screen reader's lines follow the window's.
        QVERIFY(english.size() > ProgressWords.back().line);

        SqliteHistory history(Path);
        QStringList shortPack = english.mid(0, 65);
        ProgressWindow window(nullptr, history, shortPack, Today);
        QCOMPARE(window.windowTitle(), QStringLiteral("Progress"));
        QCOMPARE(window.closeButton()->text(), QStringLiteral("Close"));

        QStringList german;
        LoadLanguagePack(german, QStringLiteral(SUMQUILL_DATA_DIR "/deutsch.lng"));
        ProgressWindow translated(nullptr, history, german, Today);
        QCOMPARE(translated.windowTitle(), QStringLiteral("Lernfortschritt"));
        QCOMPARE(translated.exportButton()->text(), QStringLiteral("Exportieren..."));
    }

    void shareIsWholePerCent_data() {
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << 0 << QStringLiteral("\u2013");
        QTest::newRow("all") << 7 << 7 << "100 %";
        QTest::newRow("two thirds") << 2 << 3 << "67 %";
        QTest::newRow("nothing right") << 0 << 4 << "0 %";
    }
    void shareIsWholePerCent() {
        QFETCH(int, right);
        QFETCH(int, questions);
        QFETCH(QString, text);
        QCOMPARE(ShareText(right, questions), text);
    }

private:
    QTemporaryDir Dir;
    QString Path;
    int Files = 0;
    QStringList Errors;
};

QTEST_MAIN(TestProgressWindow)
#include "test_progress_window.moc"
