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
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlQuery>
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

// A history that notes the thread of every call made through the connection
// it hands out for another thread.
class ThreadsSeen : public History {
public:
    explicit ThreadsSeen(QString path, bool own = false) : Real(path), Own(own) {}
    void recordQuestion(const SolvedQuestion& q) override { Real.recordQuestion(q); }
    void endSet(const QString& token, const QDateTime& ended, SetEnd how) override {
        Real.endSet(token, ended, how);
    }
    void wrongAfterSolved(const QString& token, int number) override {
        Real.wrongAfterSolved(token, number);
    }
    QList<ProgressRow> progress(qint64 child, QDate today) override {
        return note(), Real.progress(child, today);
    }
    QList<DayFigures> lastDays(qint64 child, QDate today, int days) override {
        return note(), Real.lastDays(child, today, days);
    }
    QList<MissedFact> mostMissed(qint64 child, int count) override {
        return note(), Real.mostMissed(child, count);
    }
    bool isEmpty(qint64 child) override { return note(), Real.isEmpty(child); }
    QList<KeptAnswer> answers(qint64 child, int operation) override {
        return note(), Real.answers(child, operation);
    }
    using History::exportCsv;
    bool exportCsv(qint64 child, QIODevice& out, const ExportProgress& progress) override {
        return note(), Real.exportCsv(child, out, progress);
    }
    void clear(qint64 child) override { note(), Real.clear(child); }
    QString fileName() const override { return Real.fileName(); }
    std::unique_ptr<History> openAnother() const override {
        return std::make_unique<ThreadsSeen>(Real.fileName(), true);
    }
    static inline QList<QThread*> calls;

private:
    void note() {
        if (Own)
            calls << QThread::currentThread();
        else
            calls << nullptr; // called on the instance the window was given
    }
    SqliteHistory Real;
    bool Own;
};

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
        window.waitUntilIdle();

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
        window.waitUntilIdle();
        QVERIFY(window.emptyLabel()->isVisibleTo(&window));
        QCOMPARE(window.emptyLabel()->text(), ProgressText({}, NoHistoryLine));
        for (QWidget* hidden : std::initializer_list<QWidget*>{
                 window.table(), window.chartView(), window.practise(), window.practiseHeading()})
            QVERIFY(!hidden->isVisibleTo(&window));
        QVERIFY(!window.exportButton()->isEnabled());
        QVERIFY(!window.clearButton()->isEnabled());
        QVERIFY(window.closeButton()->isEnabled());
    }

    // A history from a newer version is not "no answers yet": the window says
    // what it is, offers nothing to do with it, and writes nothing.
    void newerHistorySaysWhatItIs() {
        {
            SqliteHistory history(Path);
            PlaySet(history, 1, 1, 0, 3, 0);
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "raise");
            db.setDatabaseName(Path);
            QVERIFY(db.open());
            QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version=99"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raise"));
        SqliteHistory history(Path);
        ProgressWindow window(nullptr, history, EnglishPack(), Today);
        window.waitUntilIdle();
        QVERIFY(window.emptyLabel()->isVisibleTo(&window));
        QCOMPARE(window.emptyLabel()->text(), ProgressText({}, NewerHistoryLine));
        QVERIFY(!window.exportButton()->isEnabled());
        QVERIFY(!window.clearButton()->isEnabled());
        QCOMPARE(Errors, QStringList());
    }

    void exportWritesTheHistoryWhereChosen() {
        SqliteHistory history(Path);
        PlaySet(history, 2, 3, 1, 4, 6);
        ProgressWindow window(nullptr, history, EnglishPack(), Today);
        window.waitUntilIdle();
        const QString target = Dir.filePath(QStringLiteral("for the teacher.csv"));
        FileDialogRequest asked;
        SetSaveDialogForTesting([&](const FileDialogRequest& request) {
            asked = request;
            return std::optional<QString>(target);
        });
        QTest::mouseClick(window.exportButton(), Qt::LeftButton);
        window.waitUntilIdle();
        QCOMPARE(asked.filter, QStringLiteral("CSV files (*.csv)"));
        QCOMPARE(asked.fileName, QStringLiteral("sumquill-history.csv"));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), history.exportCsv());
        QCOMPARE(window.statusLabel()->text(), QStringLiteral("Saved: for the teacher.csv"));

        // Cancelled: nothing written, nothing said.
        SetSaveDialogForTesting([](const FileDialogRequest&) { return std::nullopt; });
        QTest::mouseClick(window.exportButton(), Qt::LeftButton);
        window.waitUntilIdle();
        QVERIFY(Errors.isEmpty());

        // A folder that is not there: the error names the file, nothing is left.
        const QString nowhere = Dir.filePath(QStringLiteral("missing/out.csv"));
        SetSaveDialogForTesting([&](const FileDialogRequest&) { return std::optional(nowhere); });
        QTest::mouseClick(window.exportButton(), Qt::LeftButton);
        window.waitUntilIdle();
        QCOMPARE(Errors.size(), 1);
        QVERIFY2(Errors[0].startsWith(QStringLiteral("Cannot write file \"") + nowhere + u'"'),
                 qPrintable(Errors[0]));
        QVERIFY(!QFile::exists(nowhere));
        QVERIFY(window.statusLabel()->text().isEmpty());
    }

    // Cancelled halfway, an export leaves nothing behind: no file, no part of
    // one, and a file that was there before untouched.
    void exportCancelledHalfwayLeavesNoFile() {
        SqliteHistory history(Path);
        PlaySet(history, 1, 2, 0, 1, 0);
        // Enough rows for three steps of progress.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "grow");
            db.setDatabaseName(Path);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 3500) "
                "INSERT INTO questions (set_id, number, shown, shown_day, operation, level, "
                "question, answer, first_try_right, wrong_clicks, seconds) SELECT set_id, i, "
                "shown, shown_day, operation, level, question, answer, first_try_right, "
                "wrong_clicks, seconds FROM questions, n")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("grow"));
        history.rebuildFigures();
        const QString folder = Dir.filePath(QStringLiteral("out-%1").arg(Files));
        QVERIFY(QDir().mkpath(folder));
        for (const bool existing : {false, true}) {
            const QString target = folder + QStringLiteral("/history.csv");
            if (existing) {
                QFile before(target);
                QVERIFY(before.open(QIODevice::WriteOnly));
                before.write("kept\n");
            }
            ProgressWindow window(nullptr, history, EnglishPack(), Today);
            window.waitUntilIdle();
            SetSaveDialogForTesting(
                [&](const FileDialogRequest&) { return std::optional(target); });
            std::atomic<bool> reached = false;
            QSemaphore goOn;
            ProgressWindow::SetExportStepForTesting([&] {
                reached = true;
                goOn.tryAcquire(1, 10000);
            });
            QTest::mouseClick(window.exportButton(), Qt::LeftButton);
            QVERIFY(window.progressBar()->isVisibleTo(&window));
            QVERIFY(window.cancelButton()->isVisibleTo(&window));
            QTRY_VERIFY(reached.load());
            // The window answers while the export waits.
            QVERIFY(!window.exportButton()->isEnabled());
            QTest::mouseClick(window.cancelButton(), Qt::LeftButton);
            goOn.release(10);
            window.waitUntilIdle();
            ProgressWindow::SetExportStepForTesting(nullptr);
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                     existing ? QStringList{"history.csv"} : QStringList());
            if (existing) {
                QFile after(target);
                QVERIFY(after.open(QIODevice::ReadOnly));
                QCOMPARE(after.readAll(), QByteArray("kept\n"));
            }
            QVERIFY(!window.progressBar()->isVisibleTo(&window));
            QVERIFY(window.exportButton()->isEnabled());
            QVERIFY(window.statusLabel()->text().isEmpty());
        }
        QVERIFY(Errors.isEmpty());
    }

    // No database call of the window runs on the thread that draws it.
    void windowReadsAwayFromItsThread() {
        SqliteHistory history(Path);
        PlaySet(history, 2, 1, 0, 2, 1);
        SetConfirmationForTesting([](const QString&) { return true; });
        ThreadsSeen seen(Path);
        ProgressWindow window(nullptr, seen, EnglishPack(), Today);
        window.waitUntilIdle();
        QCOMPARE(RowTexts(*window.table()).size(), 1);
        QTest::mouseClick(window.clearButton(), Qt::LeftButton);
        window.waitUntilIdle();
        QVERIFY(window.emptyLabel()->isVisibleTo(&window));
        QVERIFY(!ThreadsSeen::calls.isEmpty());
        for (QThread* thread : std::as_const(ThreadsSeen::calls))
            QVERIFY(thread != QThread::currentThread());
    }

    void clearAsksFirstAndEmptiesOnlyTheHistory() {
        SqliteHistory history(Path);
        PlaySet(history, 4, 1, 0, 10, 0);
        ProgressWindow window(nullptr, history, EnglishPack(), Today);
        window.waitUntilIdle();
        QStringList asked;
        bool answer = false;
        SetConfirmationForTesting([&](const QString& question) {
            asked << question;
            return answer;
        });
        QTest::mouseClick(window.clearButton(), Qt::LeftButton);
        window.waitUntilIdle();
        QCOMPARE(asked, QStringList{ProgressText({}, ConfirmClearLine)});
        QVERIFY(!history.isEmpty());
        QVERIFY(window.table()->isVisibleTo(&window));

        answer = true;
        QTest::mouseClick(window.clearButton(), Qt::LeftButton);
        window.waitUntilIdle();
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
        window.waitUntilIdle();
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
        window.waitUntilIdle();
        QCOMPARE(window.windowTitle(), QStringLiteral("Progress"));
        QCOMPARE(window.closeButton()->text(), QStringLiteral("Close"));

        QStringList german;
        LoadLanguagePack(german, QStringLiteral(SUMQUILL_DATA_DIR "/deutsch.lng"));
        ProgressWindow translated(nullptr, history, german, Today);
        translated.waitUntilIdle();
        QCOMPARE(translated.windowTitle(), QStringLiteral("Lernfortschritt"));
        QCOMPARE(translated.exportButton()->text(), QStringLiteral("Exportieren..."));
    }

    // A pack line far longer than the window is drawn cut with an ellipsis
    // where it shows, and read whole by a screen reader; the window opens
    // without laying out the whole line.
    void longLinesAreElidedForDrawingOnly() {
        QStringList pack = EnglishPack();
        const QString longName = QString(u'A') + QString(u'd').repeated(100'000);
        const QString longTitle = QStringLiteral("Day by day ").repeated(10'000);
        pack[4] = longName;
        pack[ChartTitleLine] = longTitle;
        pack[CloseLine] = longTitle;
        SqliteHistory history(Path);
        PlaySet(history, 1, 1, 0, 8, 2);
        ProgressWindow window(nullptr, history, pack, Today);
        window.waitUntilIdle();

        const QString title = window.chart()->title();
        QVERIFY(title.size() < 1000);
        QVERIFY(title.endsWith(QChar(0x2026)));
        QVERIFY(longTitle.startsWith(title.chopped(1)));
        QCOMPARE(window.chartView()->accessibleName(), longTitle);

        const QList<QAbstractSeries*> series = window.chart()->series();
        QCOMPARE(series.size(), 1);
        QVERIFY(series.first()->name().size() < 1000);
        QVERIFY(series.first()->name().endsWith(QChar(0x2026)));

        const QTableWidgetItem* operation = window.table()->item(0, 0);
        QVERIFY(operation->text().size() < 1000);
        // Read whole, after its column's words.
        QVERIFY(operation->data(Qt::AccessibleTextRole).toString().endsWith(longName));
        QVERIFY(window.closeButton()->text().size() < 1000);
        QCOMPARE(window.closeButton()->accessibleName(), longTitle);

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!window.chartView()->grab().isNull());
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
