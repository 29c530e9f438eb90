// The progress window offscreen, over a fixture history: the table's values,
// the chart's series and points, the questions to practise, the empty state,
// export and clearing with the platform's pickers faked, and its words.

#include "Children.h"
#include "ErrorBox.h"
#include "GrownUpGate.h"
#include "LanguagePack.h"
#include "PackLines.h"
#include "Pickers.h"
#include "ProgressChart.h"
#include "ProgressWindow.h"
#include "SqliteHistory.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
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
#include <QToolTip>
#include <QtTest>
#include <map>

namespace {

// Checks the progress window offscreen against SQLite history files filled by PlaySet, with Today
// fixed so every expected date and share can be worked out by hand. init gives each test function,
// and each data row, a fresh database path and routes error boxes into Errors; cleanup removes the
// error, save-dialog and confirmation hooks again. After building a window or clicking one of its
// buttons, a test calls waitUntilIdle before reading any widget, because the window's database
// calls run on another thread. ThreadsSeen records which thread each history call runs on, Family
// keeps two children in separate files behind one history, and FakeGate counts how often the gate
// is asked.
const QDate Today(2026, 12, 14);

// Reads the English pack shipped in the data folder named by SUMQUILL_DATA_DIR and hands back its
// lines.
QStringList EnglishPack() {
    LanguageLines lines;
    LoadLanguagePack(lines, QStringLiteral(SUMQUILL_DATA_DIR "/english.lng"));
    return lines;
}

// One set of `right` questions right at the first try and `missed` not, of one
// operation and level, played `daysAgo` days before today at 17:00 local time.
void PlaySet(History& history, int operation, int level, int daysAgo, int right, int missed,
             const QString& missedQuestion = QStringLiteral("7 x 8 = ?"),
             SetEnd how = SetEnd::Finished) {
    // The counter is shared by every call in the run, so each set gets a token of its own ("set1",
    // "set2", ...) and no two calls, even from different tests, ever merge into one set.
    static int sets = 0;
    const QString token = QStringLiteral("set%1").arg(++sets);
    // The set starts at 17:00 at a fixed offset of 3600 seconds from UTC, daysAgo days before
    // Today; for example, daysAgo 10 gives 2026-12-04.
    const QDateTime when(Today.addDays(-daysAgo), QTime(17, 0), Qt::OffsetFromUTC, 3600);
    // The first `right` questions are right at the first try and the rest are missed; with right 8
    // and missed 2, questions 1–8 are right and questions 9–10 are missed.
    for (int i = 0; i < right + missed; ++i) {
        SolvedQuestion q;
        q.setToken = token;
        q.setStarted = when;
        q.operation = operation;
        q.level = level;
        q.number = i + 1;
        // Each question is shown 10 seconds after the one before it.
        q.shown = when.addSecs(10 * i);
        q.firstTryRight = i < right;
        // Right answers get distinct questions ("0 + 1 = ?", "1 + 1 = ?", ...), while every miss
        // repeats missedQuestion, so misses add up on one fact in the practise list.
        q.question = q.firstTryRight ? QStringLiteral("%1 + 1 = ?").arg(i) : missedQuestion;
        q.answer = QStringLiteral("1");
        q.wrongClicks = q.firstTryRight ? 0 : 1;
        q.seconds = 3;
        history.recordQuestion(q);
    }
    // The set ends 300 seconds after it started, in the way given by `how`.
    history.endSet(token, when.addSecs(300), how);
}

// Item texts in combo order, so a comparison also checks their order.
QStringList ComboTexts(const QComboBox& combo) {
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i)
        texts << combo.itemText(i);
    return texts;
}

// Each line of the chart as its points, "2026-12-04=50 2026-12-05=80".
QStringList SeriesTexts(const QChart& chart) {
    QStringList lines;
    for (QAbstractSeries* s : chart.series()) {
        QStringList points;
        // Every series is taken to be an XY series. Each x is read back as milliseconds since the
        // epoch and turned into its date, and each y is printed as it stands.
        for (const QPointF& p : qobject_cast<QXYSeries*>(s)->points())
            points << QStringLiteral("%1=%2")
                          .arg(QDateTime::fromMSecsSinceEpoch(qint64(p.x()))
                                   .date()
                                   .toString(Qt::ISODate))
                          .arg(p.y());
        lines << points.join(u' ');
    }
    return lines;
}

// Each row becomes its cells joined by '|', with an empty string where there is no item; this is
// the form every table expectation below uses.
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
    // The instance built here is the one handed to the window and has Own false; openAnother
    // builds copies with Own true.
    explicit ThreadsSeen(QString path, bool own = false) : Real(path), Own(own) {}
    void recordQuestion(const SolvedQuestion& q) override { Real.recordQuestion(q); }
    void endSet(const QString& token, const QDateTime& ended, SetEnd how) override {
        Real.endSet(token, ended, how);
    }
    void wrongAfterSolved(const QString& token, int number) override {
        Real.wrongAfterSolved(token, number);
    }
    QList<ProgressRow> progress(qint64 child, QDate today) override {
        // The comma operator records the call first and then returns the forwarded result
        // unchanged. Every reading method and clear do the same.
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
    // Opens a new SqliteHistory on the same file and marks it Own, so each call made through it
    // records the thread it ran on.
    std::unique_ptr<History> openAnother() const override {
        return std::make_unique<ThreadsSeen>(Real.fileName(), true);
    }
    // Shared by every instance: nullptr for a call on the window's own instance, otherwise the
    // thread of the call.
    static inline QList<QThread*> calls;

private:
    // Runs at the start of each forwarded call except fileName and the three writing methods.
    void note() {
        if (Own)
            calls << QThread::currentThread();
        else
            calls << nullptr; // called on the instance the window was given
    }
    // Does the real work; the wrapper only observes.
    SqliteHistory Real;
    bool Own;
};

// Two children's histories behind one history that keeps them apart, as the
// window sees a family's: each child's figures come from a file of its own.
class Family : public History, public Children {
public:
    // Child id to its name and file.
    using Members = std::map<qint64, std::pair<QString, QString>>;
    // Opens one SqliteHistory per child, keyed by id, on the file given for that child.
    explicit Family(Members members) : Kept(std::move(members)) {
        for (const auto& [id, member] : Kept)
            Files[id] = std::make_unique<SqliteHistory>(member.second);
    }
    // std::map::at throws std::out_of_range for an id that is not a member.
    SqliteHistory& of(qint64 child) { return *Files.at(child); }

    // Each question goes to the file of its childId.
    void recordQuestion(const SolvedQuestion& q) override { of(q.childId).recordQuestion(q); }
    // Ending a set does nothing here, so the tests play sets on family.of(id) directly and each
    // set ends in that child's own file.
    void endSet(const QString&, const QDateTime&, SetEnd) override {}
    void wrongAfterSolved(const QString&, int) override {}
    QList<ProgressRow> progress(qint64 child, QDate today) override {
        // Each file holds one child only, so every query passes EveryChild and reads the whole
        // file.
        return of(child).progress(EveryChild, today);
    }
    QList<DayFigures> lastDays(qint64 child, QDate today, int days) override {
        return of(child).lastDays(EveryChild, today, days);
    }
    QList<MissedFact> mostMissed(qint64 child, int count) override {
        return of(child).mostMissed(EveryChild, count);
    }
    // The file-wide overloads are used here because the file already belongs to one child.
    bool isEmpty(qint64 child) override { return of(child).isEmpty(); }
    QList<KeptAnswer> answers(qint64 child, int operation) override {
        return of(child).answers(EveryChild, operation);
    }
    using History::exportCsv;
    bool exportCsv(qint64 child, QIODevice& out, const ExportProgress& progress) override {
        return of(child).exportCsv(EveryChild, out, progress);
    }
    void clear(qint64 child) override { of(child).clear(); }
    // There is no single file behind a family, so the name is empty.
    QString fileName() const override { return {}; }
    // Builds a new Family from the same members, which opens fresh connections to the same files.
    std::unique_ptr<History> openAnother() const override { return std::make_unique<Family>(Kept); }

    // Each child's date is Today at 17:00 minus its id in days, so child 2 gets 2026-12-12 17:00
    // and child 1 gets 2026-12-13 17:00.
    QList<Child> children() override {
        QList<Child> all;
        for (const auto& [id, member] : Kept)
            all << Child{id, member.first, QDateTime(Today, QTime(17, 0)).addDays(-id)};
        return all;
    }
    // The window only reads children in these tests, so the three changing methods do nothing, and
    // adding returns id 0.
    qint64 addChild(const QString&) override { return 0; }
    void renameChild(qint64, const QString&) override {}
    void removeChild(qint64) override {}

private:
    // Child id mapped to its name (first) and its file path (second).
    Members Kept;
    // Owns the open history of each child.
    std::map<qint64, std::unique_ptr<SqliteHistory>> Files;
};

// A gate with a grown-up who types the right PIN, or a child who cannot.
class FakeGate : public GrownUpGate {
public:
    explicit FakeGate(bool opens) : Opens(opens) {}
    // Counts every question asked and answers with Opens as it stands at that moment.
    bool allows(QWidget*) override {
        ++Asked;
        return Opens;
    }
    void changePin(QWidget*) override {}
    // Public so a test can flip it between two clicks.
    bool Opens;
    int Asked = 0;
};

} // namespace

// QtTest calls each private slot in turn as one test, with init before it and cleanup after it.
class TestProgressWindow : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(Dir.isValid());
        // Files goes up once per test function and data row, so no test sees another's database.
        Path = Dir.filePath(QStringLiteral("history-%1.sqlite").arg(++Files));
        Errors.clear();
        // Error boxes are recorded as text instead of shown, and tests compare Errors afterwards.
        SetErrorBoxRecorderForTesting([this](const QString& text) { Errors << text; });
    }
    void cleanup() {
        // Removes each hook so that no fake outlives its test; the export-step hook is reset
        // inside the test that sets it.
        SetErrorBoxRecorderForTesting(nullptr);
        SetSaveDialogForTesting(nullptr);
        SetConfirmationForTesting(nullptr);
    }

    void showsTheFiguresOfTheHistory() {
        SqliteHistory history(Path);
        // Add, level 1: 8 right and 2 missed today; 5 right and 5 missed ten days ago
        // (2026-12-04).
        PlaySet(history, 1, 1, 0, 8, 2);  // today
        PlaySet(history, 1, 1, 10, 5, 5); // ten days ago
        // Multiply, level 2: 9 right and 1 missed two days ago; the 0-right, 3-missed set below
        // lies 40 days back.
        PlaySet(history, 3, 2, 2, 9, 1, QStringLiteral("6 x 7 = ?"));
        PlaySet(history, 3, 2, 40, 0, 3); // before the chart
        ProgressWindow window(nullptr, history, EnglishPack(), Today);
        window.waitUntilIdle();

        QVERIFY(!window.emptyLabel()->isVisibleTo(&window));
        QVERIFY(window.table()->isVisibleTo(&window));
        QCOMPARE(window.table()->horizontalHeaderItem(5)->text(),
                 QStringLiteral("Right at the first try\nall time"));
        QCOMPARE(window.table()->horizontalHeaderItem(9)->text(),
                 QStringLiteral("Right at the first try\nlast 7 days"));
        // Add has 2 sets, 20 questions and 13 right, so 65 %; in the last 7 days it has 1 set, 10
        // questions and 8 right, so 80 %. Multiply has 9 right of 13, so 69 %, and 9 of 10 in the
        // week, so 90 %.
        QCOMPARE(RowTexts(*window.table()), QStringList({"Add|1|2|0|20|65 %|1|0|10|80 %",
                                                         "Multiply|2|2|0|13|69 %|1|0|10|90 %"}));

        QCOMPARE(window.chart()->title(), LineOrBuiltIn({}, PackLine::Progress::ChartTitle));
        // What the child played last is charted first; every other level a choice away.
        QCOMPARE(ComboTexts(*window.chartChoice()),
                 QStringList({"Add, level 1", "Multiply, level 2"}));
        QCOMPARE(window.chartChoice()->currentText(), QStringLiteral("Add, level 1"));
        // Only Add, level 1 is charted. Its two days are not next to each other, so each becomes a
        // line of its own: 5 of 10 gives 50 and 8 of 10 gives 80.
        QCOMPARE(SeriesTexts(*window.chart()), QStringList({"2026-12-04=50", "2026-12-14=80"}));
        const auto days = window.chart()->axes(Qt::Horizontal);
        QCOMPARE(days.size(), 1);
        auto* axis = qobject_cast<QDateTimeAxis*>(days.first());
        QVERIFY(axis);
        // The axis spans 30 days, from Today minus 29 through Today, which is why the 40-day-old
        // set does not appear.
        QCOMPARE(axis->min().date(), Today.addDays(-29));
        QCOMPARE(axis->max().date(), Today);

        QCOMPARE(window.practiseHeading()->text(), QStringLiteral("Worth practising"));
        // "7 x 8 = ?" was missed 2 + 5 + 3 = 10 times and "6 x 7 = ?" once, and the list shows the
        // larger count first.
        QCOMPARE(RowTexts(*window.practise()), QStringList({"7 x 8 = ?|10", "6 x 7 = ?|1"}));
        QVERIFY(Errors.isEmpty());
    }

    void emptyHistorySaysSoInWords() {
        SqliteHistory history(Path);
        ProgressWindow window(nullptr, history, EnglishPack(), Today);
        window.waitUntilIdle();
        QVERIFY(window.emptyLabel()->isVisibleTo(&window));
        QCOMPARE(window.emptyLabel()->text(), LineOrBuiltIn({}, PackLine::Progress::NoHistory));
        // With nothing to show, the table, the chart, the practise list and its heading are all
        // hidden.
        for (QWidget* hidden : std::initializer_list<QWidget*>{
                 window.table(), window.chartView(), window.practise(), window.practiseHeading()})
            QVERIFY(!hidden->isVisibleTo(&window));
        QVERIFY(!window.exportButton()->isEnabled());
        QVERIFY(!window.clearButton()->isEnabled());
        // Close stays usable so the window can still be left.
        QVERIFY(window.closeButton()->isEnabled());
    }

    // A history from a newer version is not "no answers yet": the window says
    // what it is, offers nothing to do with it, and writes nothing.
    void newerHistorySaysWhatItIs() {
        {
            // The block closes this connection before the raw edit below.
            SqliteHistory history(Path);
            PlaySet(history, 1, 1, 0, 3, 0);
        }
        {
            // A separately named connection raises user_version to 99. The block ends before
            // removeDatabase, so no QSqlDatabase copy of "raise" is still alive when it is
            // removed.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "raise");
            db.setDatabaseName(Path);
            QVERIFY(db.open());
            QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version=99"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raise"));
        // Reopening the file now meets a version number higher than the one it knows.
        SqliteHistory history(Path);
        ProgressWindow window(nullptr, history, EnglishPack(), Today);
        window.waitUntilIdle();
        QVERIFY(window.emptyLabel()->isVisibleTo(&window));
        QCOMPARE(window.emptyLabel()->text(), LineOrBuiltIn({}, PackLine::Progress::NewerHistory));
        QVERIFY(!window.exportButton()->isEnabled());
        QVERIFY(!window.clearButton()->isEnabled());
        // The newer file is reported in the window itself, not through an error box.
        QCOMPARE(Errors, QStringList());
    }

    void exportWritesTheHistoryWhereChosen() {
        SqliteHistory history(Path);
        // Subtract, level 3, yesterday: 4 right and 6 missed.
        PlaySet(history, 2, 3, 1, 4, 6);
        ProgressWindow window(nullptr, history, EnglishPack(), Today);
        window.waitUntilIdle();
        const QString target = Dir.filePath(QStringLiteral("for the teacher.csv"));
        FileDialogRequest asked;
        // The fake dialog keeps the request it was given so its filter and suggested name can be
        // checked, and answers with the target path.
        SetSaveDialogForTesting([&](const FileDialogRequest& request) {
            asked = request;
            return std::optional<QString>(target);
        });
        QTest::mouseClick(window.exportButton(), Qt::LeftButton);
        window.waitUntilIdle();
        QCOMPARE(asked.filter, QStringLiteral("CSV files (*.csv)"));
        // With no child chosen, the suggested name carries no child's name.
        QCOMPARE(asked.fileName, QStringLiteral("sumquill-history.csv"));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file holds exactly the bytes that the history's own export produces.
        QCOMPARE(file.readAll(), history.exportCsv());
        // The status names the file only, not its folder.
        QCOMPARE(window.statusLabel()->text(), QStringLiteral("Saved: for the teacher.csv"));

        // Cancelled: nothing written, nothing said.
        SetSaveDialogForTesting([](const FileDialogRequest&) { return std::nullopt; });
        // The fake dialog returns no path, which is how a cancel arrives.
        QTest::mouseClick(window.exportButton(), Qt::LeftButton);
        window.waitUntilIdle();
        QVERIFY(Errors.isEmpty());

        // A folder that is not there: the error names the file, nothing is left.
        const QString nowhere = Dir.filePath(QStringLiteral("missing/out.csv"));
        // The parent folder "missing" does not exist, so the file cannot be opened for writing.
        SetSaveDialogForTesting([&](const FileDialogRequest&) { return std::optional(nowhere); });
        QTest::mouseClick(window.exportButton(), Qt::LeftButton);
        window.waitUntilIdle();
        QCOMPARE(Errors.size(), 1);
        QVERIFY2(Errors[0].startsWith(QStringLiteral("Cannot write file \"") + nowhere + u'"'),
                 qPrintable(Errors[0]));
        QVERIFY(!QFile::exists(nowhere));
        // A failed save leaves no "Saved" status behind.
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
            // The recursive CTE yields i from 2 to 3500 and crosses it with the single question
            // already stored, which adds rows numbered 2..3500, so the set holds 3500 questions.
            QVERIFY(QSqlQuery(db).exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 3500) "
                "INSERT INTO questions (set_id, number, shown, shown_day, operation, level, "
                "question, answer, first_try_right, wrong_clicks, seconds) SELECT set_id, i, "
                "shown, shown_day, operation, level, question, answer, first_try_right, "
                "wrong_clicks, seconds FROM questions, n")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("grow"));
        // The rows went in without recordQuestion, so the figures are rebuilt from them before any
        // window reads them.
        history.rebuildFigures();
        // A folder of this test's own, so the file listing below sees only what the export left.
        const QString folder = Dir.filePath(QStringLiteral("out-%1").arg(Files));
        QVERIFY(QDir().mkpath(folder));
        // The first pass starts with no file; the second starts with "kept\n" already at the
        // target, which must survive the cancel.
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
            // The hook runs on each export step. It marks that a step was reached and then blocks
            // that thread for up to 10 seconds on the semaphore, which holds the export halfway.
            ProgressWindow::SetExportStepForTesting([&] {
                reached = true;
                goOn.tryAcquire(1, 10000);
            });
            QTest::mouseClick(window.exportButton(), Qt::LeftButton);
            // The progress bar and the Cancel button show at once, before the export has finished.
            QVERIFY(window.progressBar()->isVisibleTo(&window));
            QVERIFY(window.cancelButton()->isVisibleTo(&window));
            // Keeps the event loop turning until the export thread reaches its first step.
            QTRY_VERIFY(reached.load());
            // The window answers while the export waits.
            QVERIFY(!window.exportButton()->isEnabled());
            QTest::mouseClick(window.cancelButton(), Qt::LeftButton);
            // Cancel is clicked while the step is blocked. Ten permits then free this step and up
            // to nine later ones without each waiting out its 10 seconds.
            goOn.release(10);
            window.waitUntilIdle();
            // Reset here because cleanup does not reset this hook, and the next pass builds a new
            // window.
            ProgressWindow::SetExportStepForTesting(nullptr);
            // Hidden and system files are listed too, so a leftover part-file would be caught.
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
        // Confirmation says yes, so the clear below goes through.
        SetConfirmationForTesting([](const QString&) { return true; });
        // The window is handed the wrapper over the same file that the set was just written to.
        ThreadsSeen seen(Path);
        ProgressWindow window(nullptr, seen, EnglishPack(), Today);
        window.waitUntilIdle();
        QCOMPARE(RowTexts(*window.table()).size(), 1);
        QTest::mouseClick(window.clearButton(), Qt::LeftButton);
        window.waitUntilIdle();
        QVERIFY(window.emptyLabel()->isVisibleTo(&window));
        QVERIFY(!ThreadsSeen::calls.isEmpty());
        // The test runs on the thread that draws the window, so every recorded call must differ
        // from it.
        for (QThread* thread : std::as_const(ThreadsSeen::calls))
            QVERIFY(thread != QThread::currentThread());
    }

    void clearAsksFirstAndEmptiesOnlyTheHistory() {
        SqliteHistory history(Path);
        // Division, level 1, today: 10 right and none missed.
        PlaySet(history, 4, 1, 0, 10, 0);
        ProgressWindow window(nullptr, history, EnglishPack(), Today);
        window.waitUntilIdle();
        QStringList asked;
        bool answer = false;
        // Each confirmation question is kept, and the fake answers with `answer` as it stands at
        // the click.
        SetConfirmationForTesting([&](const QString& question) {
            asked << question;
            return answer;
        });
        QTest::mouseClick(window.clearButton(), Qt::LeftButton);
        window.waitUntilIdle();
        // Asked exactly once, with the pack's confirmation line; the answer was no.
        QCOMPARE(asked, QStringList{LineOrBuiltIn({}, PackLine::Progress::ConfirmClear)});
        QVERIFY(!history.isEmpty());
        QVERIFY(window.table()->isVisibleTo(&window));

        answer = true;
        QTest::mouseClick(window.clearButton(), Qt::LeftButton);
        window.waitUntilIdle();
        QVERIFY(history.isEmpty());
        QVERIFY(window.emptyLabel()->isVisibleTo(&window));
        // Clearing empties the history but keeps its file.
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
        // Eight Tabs starting from the progress table; each step records the focused widget's
        // accessible name and class before moving on.
        for (int i = 0; i < 8; ++i) {
            QWidget* focus = QApplication::focusWidget();
            order << (focus ? focus->accessibleName() + u'/' + focus->metaObject()->className()
                            : QStringLiteral("none"));
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        QCOMPARE(order, QStringList({"Progress/QTableWidget",
                                     "Right at the first try, day by day over the last 30 "
                                     "days/QChartView",
                                     "Worth practising/QTableWidget", "Time played/QTableWidget",
                                     "Facts learned/QTableWidget", "Export/QPushButton",
                                     "Clear history/QPushButton", "/QPushButton"}));
        // After all eight controls, focus wraps back to the first table.
        QCOMPARE(QApplication::focusWidget(), window.table());
    }

    // One operation at one level at a time, a line broken where a day went
    // without play, and no other level's days in it.
    void chartShowsOneLevelWithGaps_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("lines");
        // Level 2 has 2026-12-09 at 50 % and 2026-12-10 at 100 %, then 2026-12-12 at 80 %. On
        // 2026-12-11 only level 1 was played, so the line breaks there.
        QTest::newRow("level 2, a day missed")
            << "Multiply, level 2" << QStringList{"2026-12-09=50 2026-12-10=100", "2026-12-12=80"};
        // Level 1 has only 2026-12-11, with 9 of 10 right.
        QTest::newRow("level 1 alone") << "Multiply, level 1" << QStringList{"2026-12-11=90"};
        // Add, level 3 has a single day, 2026-12-04, with 7 of 10 right.
        QTest::newRow("one day, one point") << "Add, level 3" << QStringList{"2026-12-04=70"};
    }
    void chartShowsOneLevelWithGaps() {
        QFETCH(QString, choice);
        QFETCH(QStringList, lines);
        SqliteHistory history(Path);
        PlaySet(history, 3, 2, 5, 5, 5);
        PlaySet(history, 3, 2, 4, 10, 0);
        PlaySet(history, 3, 1, 3, 9, 1);
        PlaySet(history, 3, 2, 2, 8, 2);
        PlaySet(history, 1, 3, 10, 7, 3);
        // The empty braces are the default setup; en_GB fixes the locale used for dates.
        ProgressWindow window(nullptr, history, EnglishPack(), Today, {}, QLocale("en_GB"));
        window.waitUntilIdle();
        QCOMPARE(ComboTexts(*window.chartChoice()),
                 QStringList({"Add, level 3", "Multiply, level 1", "Multiply, level 2"}));
        QVERIFY(window.chartChoice()->isEnabled());
        // Choosing an entry redraws the chart for that operation and level.
        window.chartChoice()->setCurrentIndex(window.chartChoice()->findText(choice));
        QCOMPARE(SeriesTexts(*window.chart()), lines);
    }

    // Pointing at a point tells its day in the pack's language and its figures.
    void pointsTellTheirDay() {
        SqliteHistory history(Path);
        PlaySet(history, 3, 2, 4, 8, 2);
        // Two sets on 2026-12-10 at the same level: 8 of 10 and 4 of 5 right, so 2 sets, 15
        // questions and 12 right, which is 80 %.
        PlaySet(history, 3, 2, 4, 4, 1);
        ProgressWindow window(nullptr, history, EnglishPack(), Today, {}, QLocale("en_GB"));
        window.waitUntilIdle();
        auto* series = qobject_cast<QXYSeries*>(window.chart()->series().value(0));
        QVERIFY(series);
        // Emitting hovered stands in for the pointer entering the first point, which shows its
        // tool tip.
        emit series->hovered(series->at(0), true);
        QCOMPARE(QToolTip::text(),
                 QStringLiteral("Thursday, 10 December 2026. Sets: 2. Questions: 15. Right at the "
                                "first try: 80 %."));
        // The chart view's accessible description carries the same words in their spoken form.
        QVERIFY(window.chartView()->accessibleDescription().contains(SpokenText(QToolTip::text())));
        emit series->hovered(series->at(0), false);

        QStringList german;
        LoadLanguagePack(german, QStringLiteral(SUMQUILL_DATA_DIR "/deutsch.lng"));
        // Built by hand to match the day hovered above, so only the pack and the locale change.
        const DayFigures day{3, 2, QDate(2026, 12, 10), 15, 12, 2, 0, 300};
        QCOMPARE(PointToolTip(day, QLocale("de"), german),
                 QStringLiteral("Donnerstag, 10. Dezember 2026. Runden: 2. Aufgaben: 15. Beim "
                                "ersten Versuch richtig: 80 %."));
        // The axis day format follows each locale's own short date order.
        QCOMPARE(ChartDayFormat(QLocale("de")), QStringLiteral("dd.MM"));
        QCOMPARE(ChartDayFormat(QLocale("en_US")), QStringLiteral("M/d"));
        QCOMPARE(ChartDayFormat(QLocale("hu")), QStringLiteral("MM. dd."));
    }

    // Two children: the selector starts on the one playing, and choosing the
    // other (by keyboard) changes every figure, the export's name and what a
    // clear removes.
    void childSelectorSwitchesEveryFigure() {
        // Ben's file, numbered like Path so each test gets new files.
        const QString other = Dir.filePath(QStringLiteral("other-%1.sqlite").arg(Files));
        // The names hold a space, an accented letter, a slash, dots and a backslash, which the
        // export's suggested name must cope with.
        Family family(
            {{1, {QStringLiteral("Ana María"), Path}}, {2, {QStringLiteral("Ben/..\\x"), other}}});
        PlaySet(family.of(1), 1, 1, 0, 8, 2, QStringLiteral("3 + 4 = ?"));
        // Ana's second set, yesterday, is left by Back, not finished.
        PlaySet(family.of(1), 1, 1, 1, 3, 0, QStringLiteral("3 + 4 = ?"), SetEnd::LeftByBack);
        PlaySet(family.of(2), 3, 2, 9, 6, 4, QStringLiteral("6 x 7 = ?"));
        ProgressSetup setup;
        setup.children = &family;
        // Starts on child 2, Ben.
        setup.firstChild = 2;
        ProgressWindow window(nullptr, family, EnglishPack(), Today, setup, QLocale("en_GB"));
        window.waitUntilIdle();
        QVERIFY(window.childChoice()->isVisibleTo(&window));
        QCOMPARE(window.childChoice()->accessibleName(), QStringLiteral("Child"));
        QCOMPARE(ComboTexts(*window.childChoice()), QStringList({"Ana María", "Ben/..\\x"}));

        struct Seen {
            QString child, lastPlayed, chart;
            QStringList table, practise, played, learned;
        };
        // Takes a snapshot of what the window shows: played-table rows 0–1 (today and yesterday)
        // and 7–8 (two weeks), and learned-table row 0.
        const auto seen = [&] {
            return Seen{window.childChoice()->currentText(),
                        window.lastPlayedLabel()->text(),
                        window.chartChoice()->currentText(),
                        RowTexts(*window.table()),
                        RowTexts(*window.practise()),
                        RowTexts(*window.playedTable()).mid(0, 2) +
                            RowTexts(*window.playedTable()).mid(7, 2),
                        RowTexts(*window.learnedTable()).mid(0, 1)};
        };
        Seen ben = seen();
        QCOMPARE(ben.child, QStringLiteral("Ben/..\\x"));
        // The date is the one Family::children gives child 2: Today at 17:00 minus two days.
        QCOMPARE(ben.lastPlayed, QStringLiteral("Last played: Saturday, 12 December 2026 17:00"));
        QCOMPARE(ben.chart, QStringLiteral("Multiply, level 2"));
        // Ben has 6 right of 10, so 60 %. Nothing was played in the last seven days, so that share
        // is a dash.
        QCOMPARE(ben.table, QStringList{"Multiply|2|1|0|10|60 %|0|0|0|\u2013"});
        QCOMPARE(ben.practise, QStringList{"6 x 7 = ?|4"});
        QCOMPARE(ben.played,
                 QStringList({"Monday, 14 December 2026|0|0|0", "Sunday, 13 December 2026|0|0|0",
                              "Week from 08/12/2026|0|0|0", "Week from 01/12/2026|5|1|0"}));

        window.childChoice()->setFocus();
        // Up moves the selector from Ben to the entry above, Ana.
        QTest::keyClick(window.childChoice(), Qt::Key_Up);
        window.waitUntilIdle();
        QCOMPARE(window.shownChild(), 1);
        Seen ana = seen();
        QCOMPARE(ana.child, QStringLiteral("Ana María"));
        QCOMPARE(ana.lastPlayed, QStringLiteral("Last played: Sunday, 13 December 2026 17:00"));
        QCOMPARE(ana.chart, QStringLiteral("Add, level 1"));
        // Ana has 8 + 3 = 11 right of 13, so 85 %, and both sets fall inside the last seven days.
        QCOMPARE(ana.table, QStringList{"Add|1|1|1|13|85 %|1|1|13|85 %"});
        QCOMPARE(ana.practise, QStringList{"3 + 4 = ?|2"});
        QCOMPARE(ana.played,
                 QStringList({"Monday, 14 December 2026|5|1|0", "Sunday, 13 December 2026|5|0|1",
                              "Week from 08/12/2026|10|1|1", "Week from 01/12/2026|0|0|0"}));

        FileDialogRequest asked;
        SetSaveDialogForTesting([&](const FileDialogRequest& request) {
            asked = request;
            // Returning an empty optional cancels the save, so nothing is written and no waiting
            // is needed.
            return std::optional<QString>();
        });
        QTest::mouseClick(window.exportButton(), Qt::LeftButton);
        // The space becomes '-' and the accented letter stays.
        QCOMPARE(asked.fileName, QStringLiteral("sumquill-history-Ana-María.csv"));
        window.childChoice()->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, so the test emits it as a user's choice would.
        emit window.childChoice()->activated(1);
        window.waitUntilIdle();
        QTest::mouseClick(window.exportButton(), Qt::LeftButton);
        // Slash, dots and backslash are dropped down to a single '-'.
        QCOMPARE(asked.fileName, QStringLiteral("sumquill-history-Ben-x.csv"));
    }

    // Clearing asks the gate before anything else: refused, nothing is asked
    // and nothing cleared; allowed, only the chosen child's history goes.
    void clearPassesTheGateAndClearsOneChild() {
        const QString other = Dir.filePath(QStringLiteral("other-%1.sqlite").arg(Files));
        Family family({{1, {QStringLiteral("Ana"), Path}}, {2, {QStringLiteral("Ben"), other}}});
        PlaySet(family.of(1), 1, 1, 0, 8, 2);
        PlaySet(family.of(2), 2, 1, 0, 8, 2);
        QStringList asked;
        SetConfirmationForTesting([&](const QString& question) {
            asked << question;
            return true;
        });
        // The gate refuses at first.
        FakeGate gate(false);
        ProgressSetup setup;
        setup.children = &family;
        setup.firstChild = 2;
        setup.gate = &gate;
        ProgressWindow window(nullptr, family, EnglishPack(), Today, setup);
        window.waitUntilIdle();
        QTest::mouseClick(window.clearButton(), Qt::LeftButton);
        window.waitUntilIdle();
        // The gate is asked once; the confirmation is never reached, and Ben's file keeps its
        // answers.
        QCOMPARE(gate.Asked, 1);
        QVERIFY(asked.isEmpty());
        QVERIFY(!family.of(2).isEmpty());

        gate.Opens = true;
        QTest::mouseClick(window.clearButton(), Qt::LeftButton);
        window.waitUntilIdle();
        // The confirmation names the chosen child twice.
        QCOMPARE(asked, QStringList{"Clear the history of Ben? Every answer kept for Ben so far "
                                    "will be gone."});
        QVERIFY(family.of(2).isEmpty());
        // Ana's file is untouched.
        QVERIFY(!family.of(1).isEmpty());
        QVERIFY(window.emptyLabel()->isVisibleTo(&window));
        // The selector stays visible after a clear so another child can still be chosen.
        QVERIFY(window.childChoice()->isVisibleTo(&window));
    }

    // "Practise these" closes the window and starts the chosen child's
    // practice of the chosen question's operation, else the first listed.
    void practiseStartsTheChildsOperation_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("operation");
        // With no row chosen, the first listed fact is "6 x 7 = ?", missed 5 times, which is
        // Multiply (3).
        QTest::newRow("none chosen: the first listed") << -1 << 3;
        // Row 1 is "9 - 4 = ?", missed twice, which is Subtract (2).
        QTest::newRow("the second chosen") << 1 << 2;
    }
    void practiseStartsTheChildsOperation() {
        QFETCH(int, row);
        QFETCH(int, operation);
        const QString other = Dir.filePath(QStringLiteral("other-%1.sqlite").arg(Files));
        Family family({{1, {QStringLiteral("Ana"), Path}}, {2, {QStringLiteral("Ben"), other}}});
        PlaySet(family.of(2), 3, 2, 1, 5, 5, QStringLiteral("6 x 7 = ?"));
        PlaySet(family.of(2), 2, 1, 0, 8, 2, QStringLiteral("9 - 4 = ?"));
        QList<QPair<qint64, int>> started;
        ProgressSetup setup;
        setup.children = &family;
        setup.firstChild = 2;
        // Records which child and which operation the window asks to practise.
        setup.practise = [&](qint64 child, int op) { started.append({child, op}); };
        ProgressWindow window(nullptr, family, EnglishPack(), Today, setup);
        // Shown so that isVisible can report the close below.
        window.show();
        window.waitUntilIdle();
        QCOMPARE(window.practiseRule()->text(), LineOrBuiltIn({}, PackLine::Figures::PractiseRule));
        QVERIFY(window.practiseButton()->isVisible());
        QVERIFY(window.practiseButton()->isEnabled());
        if (row >= 0)
            window.practise()->selectRow(row);
        else
            window.practise()->setCurrentItem(nullptr);
        QTest::mouseClick(window.practiseButton(), Qt::LeftButton);
        // Started exactly once, for the child shown (2).
        QCOMPARE(started, (QList<QPair<qint64, int>>{{2, operation}}));
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), int(QDialog::Accepted));

        // Without a way to start practice there is no button.
        ProgressWindow plain(nullptr, family.of(2), EnglishPack(), Today);
        plain.waitUntilIdle();
        QVERIFY(!plain.practiseButton()->isVisibleTo(&plain));
    }

    // A fact missed and then right at the first try through every box counts
    // as learned, then and not four weeks before.
    void learnedFactsAreCountedPerOperation() {
        SqliteHistory history(Path);
        const QDateTime start(Today.addDays(-20), QTime(17, 0));
        int number = 0;
        const auto answer = [&](QDateTime when, bool right) {
            SolvedQuestion q;
            // Each answer is a set of its own: the token uses number before it is raised, giving
            // learn0 to learn5.
            q.setToken = QStringLiteral("learn%1").arg(number);
            q.setStarted = when;
            q.operation = 3;
            q.level = 1;
            // The number goes 2, 3, ... 7 across the six answers.
            q.number = ++number % 10 + 1;
            q.shown = when;
            q.question = QStringLiteral("7 x 8 = ?");
            q.answer = QStringLiteral("56");
            q.firstTryRight = right;
            q.wrongClicks = right ? 0 : 1;
            history.recordQuestion(q);
        };
        // Missed 20 days ago, then right a minute later on days 0, 1, 3, 7 and 15 after that; the
        // last right answer falls 5 days before Today.
        answer(start, false);
        for (int days : {0, 1, 3, 7, 15})
            answer(start.addDays(days).addSecs(60), true);
        ProgressWindow window(nullptr, history, EnglishPack(), Today);
        window.waitUntilIdle();
        QCOMPARE(window.learnedTable()->horizontalHeaderItem(2)->text(),
                 QStringLiteral("4 weeks ago"));
        // Only Multiply counts the fact, once, in the recent column; the "4 weeks ago" column
        // stays 0.
        QCOMPARE(RowTexts(*window.learnedTable()),
                 QStringList({"Add|0|0", "Subtract|0|0", "Multiply|1|0", "Divide|0|0"}));
    }

    // A pack without the window's lines gets the English ones, and the English
    // pack holds exactly the built-in phrases.
    void wordsComeFromThePackOrBuiltInEnglish() {
        const QStringList english = EnglishPack();
        // The shipped pack has more lines than the last shipped line index.
        QVERIFY(english.size() > PackLine::LastShipped);

        SqliteHistory history(Path);
        // The first 65 lines only; every line the window needs beyond them falls back to the
        // built-in English.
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
        pack[PackLine::Progress::ChartTitle] = longTitle;
        pack[PackLine::Progress::Close] = longTitle;
        SqliteHistory history(Path);
        PlaySet(history, 1, 1, 0, 8, 2);
        ProgressWindow window(nullptr, history, pack, Today);
        window.waitUntilIdle();

        const QString title = window.chart()->title();
        // The drawn title is cut well below its 110,000 characters, ends in the ellipsis
        // character, and is a leading part of the whole title.
        QVERIFY(title.size() < 1000);
        QVERIFY(title.endsWith(QChar(0x2026)));
        QVERIFY(longTitle.startsWith(title.chopped(1)));
        QCOMPARE(window.chartView()->accessibleName(), longTitle);

        const QList<QAbstractSeries*> series = window.chart()->series();
        // One day played gives a single series.
        QCOMPARE(series.size(), 1);

        const QTableWidgetItem* operation = window.table()->item(0, 0);
        QVERIFY(operation->text().size() < 1000);
        // Read whole, after its column's words.
        QVERIFY(operation->data(Qt::AccessibleTextRole).toString().endsWith(longName));
        QVERIFY(window.closeButton()->text().size() < 1000);
        QCOMPARE(window.closeButton()->accessibleName(), longTitle);

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Drawing the chart with such long lines still produces an image.
        QVERIFY(!window.chartView()->grab().isNull());
    }

    void shareIsWholePerCent_data() {
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("text");
        // No questions gives an en dash rather than a share; 2 of 3 rounds to 67.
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
    // Holds every database and export file, and is removed with the test object.
    QTemporaryDir Dir;
    QString Path;
    // Raised by init; names each test's files.
    int Files = 0;
    // The text of every error box since the last init.
    QStringList Errors;
};

// Creates the application object and runs each test slot.
QTEST_MAIN(TestProgressWindow)
#include "test_progress_window.moc"
