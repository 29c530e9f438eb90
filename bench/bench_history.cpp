// The history at 1 month, 1, 5 and 20 years of play (about 29 questions a day
// on five days of seven), generated in the program's own schema in a folder of
// its own: the time to read what the progress window shows from a fresh open,
// the time and peak memory of an export, the time of a clear, and the query
// plans of the window's reads and the export (a "TEMP B-TREE" is a sort that
// no index serves). Run: bench_history [folder]; prints one table.
// bench_history --sample-csv FILE writes the export of a month's history of
// both children instead, for bench/calc_csv.py.

#include "SqliteHistory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// A fixed day stands in for the current one, so every run generates the same calendar and the date
// range in the plan queries below covers the thirty days ending on it.
const QDate Today(2026, 12, 14);
// The progress window shows one child at a time.
constexpr qint64 FirstChild = 1;

// Peak resident memory of this process in kB, from the VmHWM line of /proc/self/status: the six
// characters of the label are dropped and the first field is parsed, leaving the unit behind; -1
// when the file cannot be read or has no such line.
long PeakKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// On Linux, writing 5 to clear_refs resets the peak that VmHWM reports, so the export's extra
// memory is measured from now and not from the biggest history generated earlier; if the file
// cannot be opened, nothing is reset.
void ResetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Sets of ten questions of one operation and level, as the program writes
// them, played by two children in turn; one set in ten a practice set.
void Generate(const QString& path, int days) {
    {
        // The program's own class makes the schema and the two children and is closed at the end
        // of this block, before the raw connection below writes into the same file.
        SqliteHistory made(path); // the schema, made by the program
        made.addChild(QStringLiteral("Anna"));
        made.addChild(QStringLiteral("Юрий 由紀"));
    }
    {
        // A named connection that must be out of scope, with its queries, before removeDatabase is
        // called after the block.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "gen");
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        // Unsynced and in one transaction, only so that generating twenty years stays quick; the
        // timed reads later go through fresh opens of the finished file.
        q.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        q.exec(QStringLiteral("BEGIN"));
        QSqlQuery set(db), question(db);
        // The answered count is fixed at 10 in the SQL, so this statement binds eleven values.
        set.prepare(QStringLiteral("INSERT INTO sets (token, started, started_day, operation, "
                                   "level, ended, outcome, answered, first_try_right, "
                                   "wrong_clicks, child_id, practice) VALUES (?, ?, ?, ?, ?, ?, ?, "
                                   "10, ?, ?, ?, ?)"));
        question.prepare(QStringLiteral(
            "INSERT INTO questions (set_id, number, shown, shown_day, operation, level, question, "
            "answer, first_try_right, wrong_clicks, seconds) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?)"));
        // A fixed seed, so every run and every size generates the same history.
        QRandomGenerator random(7);
        qint64 setId = 0;
        for (int d = days; d > 0; --d) {
            const QDate day = Today.addDays(-d);
            // Weekdays are always played; a Saturday or Sunday only when bounded(3) gives 0, one
            // time in three.
            if (day.dayOfWeek() >= 6 && random.bounded(3) != 0)
                continue;
            // Four sets a day, started ten minutes apart from 16:00 at UTC+1.
            for (int s = 0; s < 4; ++s) {
                const int operation = 1 + int(random.bounded(4)),
                          level = 1 + int(random.bounded(3));
                const QDateTime start(day, QTime(16, 10 * s), Qt::OffsetFromUTC, 3600);
                int right = 0;
                QVariantList rows;
                for (int n = 1; n <= 10; ++n) {
                    // Each question is shown 8 s after the one before, measured from its set's
                    // start.
                    const int a = 1 + int(random.bounded(10)), b = 1 + int(random.bounded(10));
                    // Eight answers in ten are right the first time; each other one has exactly
                    // one wrong click.
                    const bool first = random.bounded(10) < 8;
                    right += first;
                    // Questions are written before their set, naming the id that set is about to
                    // get: setId counts the sets inserted so far.
                    question.addBindValue(setId + 1);
                    question.addBindValue(n);
                    question.addBindValue(HistoryTimeText(start.addSecs(8 * n)));
                    question.addBindValue(day.toString(Qt::ISODate));
                    question.addBindValue(operation);
                    question.addBindValue(level);
                    question.addBindValue(QStringLiteral("%1 x %2 = ?").arg(a).arg(b));
                    question.addBindValue(QString::number(a * b));
                    question.addBindValue(int(first));
                    question.addBindValue(first ? 0 : 1);
                    question.addBindValue(2.5);
                    question.exec();
                }
                set.addBindValue(QStringLiteral("set-%1").arg(++setId));
                set.addBindValue(HistoryTimeText(start));
                set.addBindValue(day.toString(Qt::ISODate));
                set.addBindValue(operation);
                set.addBindValue(level);
                set.addBindValue(HistoryTimeText(start.addSecs(100)));
                set.addBindValue(QStringLiteral("finished"));
                set.addBindValue(right);
                set.addBindValue(10 - right);
                // Sets alternate between the children: set 1 goes to child 2, set 2 to child 1,
                // and so on.
                set.addBindValue(1 + setId % 2);
                // Every tenth set (10, 20, ...) is a practice set.
                set.addBindValue(int(setId % 10 == 0));
                set.exec();
            }
        }
        q.exec(QStringLiteral("COMMIT"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("gen"));
    // The rows went in past SqliteHistory, so it is asked to rebuild its figures from them before
    // anything reads them.
    SqliteHistory(path).rebuildFigures();
}

// What the window reads, through a fresh open, in milliseconds.
double OpenMs(const QString& path) {
    QElapsedTimer timer;
    timer.start();
    SqliteHistory history(path);
    // An empty history skips the three reads, so the time is that of the open alone.
    if (!history.isEmpty()) {
        history.progress(FirstChild, Today);
        history.lastDays(FirstChild, Today, 30);
        history.mostMissed(FirstChild, 10);
    }
    return timer.nsecsElapsed() / 1e6;
}

// Collects the steps of each query plan whose detail text, column 3 of EXPLAIN QUERY PLAN, names a
// temporary B-tree; "none" when no query needs one.
QString Plans(const QString& path) {
    QStringList temp;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "plan");
        db.setDatabaseName(path);
        db.open();
        for (const char* sql :
             {"SELECT s.id, q.id FROM questions q JOIN sets s ON s.id = q.set_id "
              "ORDER BY s.id, q.number, q.id",
              "SELECT s.id, q.id FROM questions q JOIN sets s ON s.id = q.set_id "
              "WHERE 1 IN (0, s.child_id) ORDER BY s.id, q.number, q.id",
              "SELECT operation, level, SUM(questions) FROM day_figures WHERE child_id = 1 "
              "GROUP BY operation, level ORDER BY operation, level",
              "SELECT operation, level, day, SUM(questions) FROM day_figures WHERE day BETWEEN "
              "'2026-11-15' AND '2026-12-14' AND child_id = 1 GROUP BY operation, level, "
              "day ORDER BY operation, level, day",
              "SELECT question, SUM(recent_misses) AS m FROM facts WHERE child_id = 1 AND "
              "streak < 3 AND recent_misses > 0 GROUP BY question ORDER BY m DESC, "
              "MAX(last_miss) DESC, question LIMIT 10"}) {
            QSqlQuery plan(db);
            plan.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + QLatin1String(sql));
            while (plan.next())
                if (plan.value(3).toString().contains(QStringLiteral("TEMP B-TREE")))
                    temp << plan.value(3).toString();
        }
    }
    // Only after the block has closed the connection and its queries can it be removed.
    QSqlDatabase::removeDatabase(QStringLiteral("plan"));
    return temp.isEmpty() ? QStringLiteral("none") : temp.join(QStringLiteral("; "));
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    // The sample export is made only when exactly two arguments are given; otherwise the first
    // argument, if any, is the folder for the table.
    if (argc == 3 && qstrcmp(argv[1], "--sample-csv") == 0) {
        const QString history = scratch.filePath(QStringLiteral("history.sqlite"));
        Generate(history, 30);
        QFile out(QString::fromLocal8Bit(argv[2]));
        if (!out.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "%s\n", qPrintable(out.errorString()));
            return 1;
        }
        SqliteHistory(history).exportCsv(EveryChild, out);
        return 0;
    }
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path();
    std::printf("%-8s %9s %9s %12s %10s %11s %10s  %s\n", "history", "questions", "file MB",
                "open ms", "export ms", "export +MB", "clear ms", "sorts outside an index");
    const std::pair<const char*, int> sizes[] = {
        {"1 month", 30}, {"1 year", 365}, {"5 years", 5 * 365}, {"20 years", 20 * 365}};
    for (const auto& [name, days] : sizes) {
        const QString path = folder + QStringLiteral("/history-%1.sqlite").arg(days);
        // Generate adds to an existing file, so any file left at this path is removed first and
        // each size starts empty.
        QFile::remove(path);
        Generate(path, days);
        SqliteHistory counted(path);
        // The question count is the sum of the all-time figures of every progress row over all
        // children; the reads run once more when there are rows.
        const qint64 questions = counted.progress(EveryChild, Today).isEmpty() ? 0 : [&] {
            qint64 n = 0;
            for (const ProgressRow& r : counted.progress(EveryChild, Today))
                n += r.allTime.questions;
            return n;
        }();
        // The median of five fresh opens, the file in the page cache as when
        // the window is opened a second time.
        QList<double> opens;
        for (int i = 0; i < 5; ++i)
            opens << OpenMs(path);
        // Sorted, the third of the five is the median and the fifth the slowest, the two printed
        // for open ms.
        std::sort(opens.begin(), opens.end());
        const QString csv = folder + QStringLiteral("/export.csv");
        ResetPeak();
        const long before = PeakKb();
        QElapsedTimer timer;
        timer.start();
        {
            QFile out(csv);
            out.open(QIODevice::WriteOnly);
            SqliteHistory(path).exportCsv(EveryChild, out);
        }
        const double exportMs = timer.nsecsElapsed() / 1e6;
        // Both readings are in kB; the row prints the difference divided by 1024, as MB.
        const long peak = PeakKb() - before;
        QFile::remove(csv);
        // The plans are read before the clear below empties the history.
        const QString plans = Plans(path);
        const double fileMb = QFileInfo(path).size() / 1e6;
        timer.restart();
        // The clear is timed through a fresh open of the file, like the export.
        SqliteHistory(path).clear();
        const double clearMs = timer.nsecsElapsed() / 1e6;
        std::printf("%-8s %9lld %9.1f %5.1f (%4.1f) %10.0f %11.1f %10.0f  %s\n", name, questions,
                    fileMb, opens[2], opens[4], exportMs, peak / 1024.0, clearMs,
                    qPrintable(plans));
        QFile::remove(path);
    }
    std::printf("open ms: median of five (slowest in brackets)\n");
    return 0;
}
