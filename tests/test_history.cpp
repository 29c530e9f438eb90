// The history of answers on temporary databases: what a set and its questions
// leave behind, the figures of the progress window by local calendar day, the
// export read back by a real CSV reader, bad files, and two writers at once;
// the recorder on the disk writer, and answers kept while the file is locked.

#include "DiskWriter.h"
#include "Error.h"
#include "Filesystems.h"
#include "HistoryRecorder.h"
#include "QuizSet.h"
#include "SqliteHistory.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimeZone>
#include <csignal>
#include <sys/resource.h>

namespace {

QDateTime At(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

SolvedQuestion Question(const QString& token, const char* shown, int operation = 1,
                        bool right = true, const QString& text = QStringLiteral("2 + 3 = ?")) {
    SolvedQuestion q;
    q.setToken = token;
    q.setStarted = At(shown);
    q.operation = operation;
    q.level = 1;
    q.number = 1;
    q.shown = At(shown);
    q.question = text;
    q.answer = QStringLiteral("5");
    q.firstTryRight = right;
    q.wrongClicks = right ? 0 : 1;
    q.seconds = 2.5;
    return q;
}

// Rows of a query on the file, each as its columns' text joined by "|".
QStringList Rows(const QString& path, const QString& sql) {
    QStringList rows;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(path);
        if (!db.open())
            return {QStringLiteral("cannot open")};
        QSqlQuery query(db);
        if (!query.exec(sql))
            return {QStringLiteral("query failed")};
        while (query.next()) {
            QStringList columns;
            for (int i = 0; i < query.record().count(); ++i)
                columns << query.value(i).toString();
            rows << columns.join(u'|');
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return rows;
}

// The questions' columns of the first schema, which every later one keeps.
const QString SchemaOneQuestions = QStringLiteral(
    "SELECT id, set_id, number, shown, shown_day, operation, level, question, answer, "
    "first_try_right, wrong_clicks, seconds FROM questions ORDER BY id");

QString Figures(const ProgressFigures& f) {
    return QStringLiteral("%1/%2/%3").arg(f.sets).arg(f.questions).arg(f.firstTryRight);
}

// Writes `count` questions as one process of its own, for the two-writer test.
// A folder on the school's file server, as statfs would report it.
std::optional<long> NfsFolder(const QString&) {
    return FilesystemMagic::Nfs;
}

int WriterMain(const QString& path, const QString& name, int count, const QString& filesystem) {
    if (filesystem == u"nfs")
        SetFilesystemTypeForTesting(&NfsFolder);
    SqliteHistory history(path);
    for (int i = 0; i < count; ++i) {
        SolvedQuestion q = Question(name, "2026-12-14T10:00:00.000+01:00");
        q.number = i + 1;
        history.recordQuestion(q);
    }
    return 0;
}

} // namespace

class TestHistory : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(Dir.isValid());
        Path = Dir.filePath(QStringLiteral("history.sqlite"));
        QDir folder(Dir.path());
        QVERIFY(folder.removeRecursively() && folder.mkpath(Dir.path()));
    }

    void cleanup() { SetProgramDiskWriter(nullptr); }

    void recorderKeepsEveryFieldOfQuestionsAndSets() {
        QDateTime now = At("2026-12-14T09:00:00.000+01:00");
        QStringList reports;
        SqliteHistory history(Path);
        HistoryRecorder recorder([&]() -> History& { return history; },
                                 [&](const QString& m) { reports << m; }, [&] { return now; });
        // Set one: right at once (a second report of it changes nothing), then
        // two wrong clicks before the right one, then Back.
        recorder.questionShown(3, 2, QStringLiteral("7 x 8 = ?"), QStringLiteral("56"));
        now = now.addSecs(4);
        recorder.questionSolved(0);
        recorder.questionSolved(0);
        recorder.questionShown(3, 2, QStringLiteral("6 x 9 = ?"), QStringLiteral("54"));
        recorder.questionSolved(2);
        recorder.questionShown(3, 2, QStringLiteral("4 x 4 = ?"), QStringLiteral("16"));
        now = now.addSecs(60);
        recorder.setLeft();
        // Set two: left before anything was solved, so not played.
        recorder.questionShown(1, 1, QStringLiteral("1 + 1 = ?"), QStringLiteral("2"));
        recorder.setLeft();
        // Set three: one question, then finished.
        recorder.questionShown(4, 3, QStringLiteral("84 : 12 = ?"), QStringLiteral("7"));
        recorder.questionSolved(0);
        recorder.setFinished();
        QVERIFY2(reports.isEmpty(), qPrintable(reports.join(u'\n')));

        QCOMPARE(Rows(Path, QStringLiteral("SELECT started, started_day, operation, level, ended, "
                                           "outcome, answered, first_try_right, wrong_clicks "
                                           "FROM sets ORDER BY id")),
                 QStringList({QStringLiteral("2026-12-14T09:00:00.000+01:00|2026-12-14|3|2|"
                                             "2026-12-14T09:01:04.000+01:00|back|2|1|2"),
                              QStringLiteral("2026-12-14T09:01:04.000+01:00|2026-12-14|4|3|"
                                             "2026-12-14T09:01:04.000+01:00|finished|1|1|0")}));
        QCOMPARE(Rows(Path, QStringLiteral("SELECT set_id, number, shown, shown_day, operation, "
                                           "level, question, answer, first_try_right, wrong_clicks "
                                           "FROM questions ORDER BY id")),
                 QStringList({QStringLiteral("1|1|2026-12-14T09:00:00.000+01:00|2026-12-14|3|2|"
                                             "7 x 8 = ?|56|1|0"),
                              QStringLiteral("1|2|2026-12-14T09:00:04.000+01:00|2026-12-14|3|2|"
                                             "6 x 9 = ?|54|0|2"),
                              QStringLiteral("2|1|2026-12-14T09:01:04.000+01:00|2026-12-14|4|3|"
                                             "84 : 12 = ?|7|1|0")}));
        const QStringList seconds = Rows(Path, QStringLiteral("SELECT seconds FROM questions"));
        for (const QString& s : seconds)
            QVERIFY(s.toDouble() >= 0 && s.toDouble() < 60);
        QCOMPARE(Rows(Path, QStringLiteral("PRAGMA journal_mode")), QStringList{"wal"});
        QCOMPARE(Rows(Path, QStringLiteral("PRAGMA user_version")),
                 QStringList{QString::number(SqliteHistory::SchemaVersion)});
    }

    void timesKeepTheirOffset_data() {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("ahead") << At("2026-03-29T03:30:00.250+02:00")
                               << "2026-03-29T03:30:00.250+02:00";
        QTest::newRow("UTC") << QDateTime(QDate(2026, 1, 2), QTime(23, 59), Qt::UTC)
                             << "2026-01-02T23:59:00.000+00:00";
        QTest::newRow("behind, half hours")
            << At("2026-07-01T08:05:00.000-03:30") << "2026-07-01T08:05:00.000-03:30";
    }
    void timesKeepTheirOffset() {
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        QCOMPARE(HistoryTimeText(time), text);
    }

    // A day is the local calendar day the answer was given on, whatever the
    // offset was then; the last seven days are today and the six before, not
    // the last 168 hours.
    void daysFollowTheLocalCalendar() {
        SqliteHistory history(Path);
        const char* answers[] = {
            "2026-03-23T23:30:00.000+01:00", // 6 days 23 hours before "now", a day too early
            "2026-03-24T00:30:00.000+01:00", // the first of the seven days
            "2026-03-28T23:59:00.000+01:00", // before midnight...
            "2026-03-29T00:01:00.000+01:00", // ...and after it
            "2026-03-29T03:30:00.000+02:00", // the same day after the clocks went forward
            "2026-02-28T12:00:00.000+01:00", // thirty days back: outside the chart
            "2026-03-01T12:00:00.000+01:00", // twenty-nine days back: its first point
        };
        int n = 0;
        for (const char* when : answers) {
            history.recordQuestion(Question(QStringLiteral("set%1").arg(n), when, 1, n % 2));
            ++n;
        }
        const QDate today(2026, 3, 30); // 23:30+02:00 on the 30th

        const QList<ProgressRow> rows = history.progress(EveryChild, today);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(Figures(rows[0].allTime), QStringLiteral("7/7/3"));
        QCOMPARE(Figures(rows[0].lastWeek), QStringLiteral("4/4/2"));

        QStringList days;
        for (const DayFigures& d : history.lastDays(EveryChild, today, 30))
            days << QStringLiteral("%1 %2 %3/%4")
                        .arg(d.operation)
                        .arg(d.day.toString(Qt::ISODate))
                        .arg(d.firstTryRight)
                        .arg(d.questions);
        QCOMPARE(days, QStringList({"1 2026-03-01 0/1", "1 2026-03-23 0/1", "1 2026-03-24 1/1",
                                    "1 2026-03-28 0/1", "1 2026-03-29 1/2"}));
    }

    void progressIsPerOperationAndLevel() {
        SqliteHistory history(Path);
        QVERIFY(history.isEmpty());
        QVERIFY(history.progress(EveryChild, QDate(2026, 12, 14)).isEmpty());
        for (int operation : {4, 2, 2}) {
            SolvedQuestion q = Question(QStringLiteral("op%1").arg(operation),
                                        "2026-12-14T10:00:00.000+01:00", operation);
            history.recordQuestion(q);
            q.level = 3;
            q.setToken += u'L';
            history.recordQuestion(q);
        }
        QVERIFY(!history.isEmpty());
        QStringList rows;
        for (const ProgressRow& r : history.progress(EveryChild, QDate(2026, 12, 14)))
            rows << QStringLiteral("%1.%2 %3 %4")
                        .arg(r.operation)
                        .arg(r.level)
                        .arg(Figures(r.allTime), Figures(r.lastWeek));
        QCOMPARE(rows, QStringList({"2.1 1/2/2 1/2/2", "2.3 1/2/2 1/2/2", "4.1 1/1/1 1/1/1",
                                    "4.3 1/1/1 1/1/1"}));
    }

    void mostMissedFactsComeFirst() {
        SqliteHistory history(Path);
        // Fact k is missed k times at the first try, and once right.
        for (int k = 1; k <= 12; ++k) {
            const QString fact = QStringLiteral("%1 x 3 = ?").arg(k);
            for (int i = 0; i < k; ++i)
                history.recordQuestion(Question(QStringLiteral("s%1").arg(k),
                                                "2026-12-14T10:00:00.000+01:00", 3, false, fact));
            history.recordQuestion(Question(QStringLiteral("s%1").arg(k),
                                            "2026-12-14T10:00:00.000+01:00", 3, true, fact));
        }
        const QList<MissedFact> missed = history.mostMissed(EveryChild, 10);
        QCOMPARE(missed.size(), 10);
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(missed[i].question, QStringLiteral("%1 x 3 = ?").arg(12 - i));
            QCOMPARE(missed[i].misses, 12 - i);
        }
    }

    // The export read back by Python's csv module: the byte-order mark, the
    // child's name, each time as a local date, time and offset, commas,
    // quotes, line breaks, non-Latin text and a formula-like field; another
    // child's sets stay out of this child's export.
    void exportIsReadBackByACsvReader() {
        SqliteHistory history(Path);
        const qint64 yuri = history.addChild(QStringLiteral("Юрий, \"由紀\""));
        const qint64 anna = history.addChild(QStringLiteral("Anna"));
        const QStringList texts{QStringLiteral("1,000 + 2 = ?"), QStringLiteral("say \"hi\" = ?"),
                                QStringLiteral("٣ + ٤ = ? 三"), QStringLiteral("two\r\nlines"),
                                QStringLiteral("=1+1")};
        for (int i = 0; i < texts.size(); ++i) {
            SolvedQuestion q = Question(QStringLiteral("one"), "2026-03-29T01:59:58.000+01:00", 2,
                                        i % 2, texts[i]);
            q.shown = At("2026-03-29T03:00:01.500+02:00").addSecs(i);
            q.number = i + 1;
            q.childId = yuri;
            q.practice = true;
            history.recordQuestion(q);
        }
        history.wrongAfterSolved(QStringLiteral("one"), 2);
        history.endSet(QStringLiteral("one"), At("2026-03-29T03:05:00.000+02:00"),
                       SetEnd::LeftByBack);
        SolvedQuestion other = Question(QStringLiteral("other"), "2026-03-29T10:00:00.000+02:00");
        other.childId = anna;
        history.recordQuestion(other);
        const QByteArray csv = history.exportCsv(yuri);
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"
                               "child,set,"));
        QVERIFY(csv.endsWith("\r\n"));

        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import csv, io, json, sys\n"
                                     "data = sys.stdin.buffer.read().decode('utf-8-sig')\n"
                                     "print(json.dumps(list(csv.reader(io.StringIO(data, "
                                     "newline='')))))")});
        QVERIFY(python.waitForStarted());
        python.write(csv);
        python.closeWriteChannel();
        QVERIFY(python.waitForFinished());
        QCOMPARE(python.exitCode(), 0);
        const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
        QCOMPARE(rows.size(), 1 + texts.size());
        QStringList header;
        for (const QJsonValue& column : rows[0].toArray())
            header << column.toString();
        QCOMPARE(header.join(u'|'),
                 QStringLiteral(
                     "child|set|set started date|set started time|set started UTC offset|"
                     "set ended date|set ended time|set ended UTC offset|set end|practice|"
                     "set questions answered|set right at first try|set wrong clicks|operation|"
                     "level|question number|shown date|shown time|shown UTC offset|question|"
                     "right answer|right at first try|wrong clicks|wrong clicks after right|"
                     "seconds|milliseconds"));
        for (int i = 0; i < texts.size(); ++i) {
            QStringList row;
            for (const QJsonValue& column : rows[i + 1].toArray())
                row << column.toString();
            QCOMPARE(row.size(), header.size());
            const QString question = texts[i].startsWith(u'=') ? u'\'' + texts[i] : texts[i];
            const bool right = i % 2 && i != 1; // the second was spoilt after its solve
            const QStringList expected{QStringLiteral("Юрий, \"由紀\""),
                                       QStringLiteral("1"),
                                       QStringLiteral("2026-03-29"),
                                       QStringLiteral("01:59:58"),
                                       QStringLiteral("+01:00"),
                                       QStringLiteral("2026-03-29"),
                                       QStringLiteral("03:05:00"),
                                       QStringLiteral("+02:00"),
                                       QStringLiteral("left by Back"),
                                       QStringLiteral("yes"),
                                       QString::number(texts.size()),
                                       QStringLiteral("1"),
                                       QStringLiteral("3"),
                                       QStringLiteral("subtraction"),
                                       QStringLiteral("1"),
                                       QString::number(i + 1),
                                       QStringLiteral("2026-03-29"),
                                       QStringLiteral("03:00:0%1").arg(1 + i),
                                       QStringLiteral("+02:00"),
                                       question,
                                       QStringLiteral("5"),
                                       right ? QStringLiteral("yes") : QStringLiteral("no"),
                                       QString::number(i % 2 ? 0 : 1),
                                       QString::number(i == 1 ? 1 : 0),
                                       QStringLiteral("2.5"),
                                       QStringLiteral("2500")};
            QCOMPARE(row, expected);
        }
        // Everyone's export holds both children's sets.
        QCOMPARE(history.exportCsv(EveryChild).count("\r\nAnna,"), 1);
    }

    void clearEmptiesTheHistoryAndKeepsTheFile() {
        SqliteHistory history(Path);
        history.recordQuestion(Question(QStringLiteral("a"), "2026-12-14T10:00:00.000+01:00"));
        history.clear();
        QVERIFY(history.isEmpty());
        QVERIFY(QFile::exists(Path));
        QCOMPARE(Rows(Path, QStringLiteral("SELECT COUNT(*) FROM sets")), QStringList{"0"});
        QCOMPARE(Rows(Path, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
    }

    // A bad file is moved aside with its bytes untouched, the user is told
    // with both names, and the answer goes into a fresh file.
    void badFileIsMovedAsideAndAFreshOneStarted_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not a database") << "text";
        QTest::newRow("damaged") << "damaged";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a pipe") << "pipe";
    }
    void badFileIsMovedAsideAndAFreshOneStarted() {
        QFETCH(QString, kind);
        QByteArray bytes;
        if (kind == u"text") {
            bytes = QByteArray("Dear diary, today I learned my sevens.\n").repeated(200);
        } else if (kind == u"damaged") {
            {
                SqliteHistory good(Path);
                for (int i = 0; i < 50; ++i)
                    good.recordQuestion(
                        Question(QStringLiteral("s%1").arg(i), "2026-12-14T10:00:00.000+01:00"));
            }
            QFile file(Path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            bytes = file.readAll();
            // Pages past the first overwritten: the header still says SQLite.
            bytes.replace(100, bytes.size() - 100, QByteArray(bytes.size() - 100, '\x5a'));
        }
        if (kind == u"folder") {
            QVERIFY(QDir().mkpath(Path + QStringLiteral("/inside")));
        } else if (kind == u"pipe") {
            QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {Path}), 0);
        } else {
            QFile file(Path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }

        SqliteHistory history(Path);
        QString message;
        try {
            history.recordQuestion(
                Question(QStringLiteral("new"), "2026-12-14T11:00:00.000+01:00"));
        } catch (const SumquillError& error) {
            message = error.message();
        }
        QVERIFY2(message.contains(Path), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("a new history has been started")),
                 qPrintable(message));
        const QStringList aside =
            QDir(Dir.path())
                .entryList({QStringLiteral("history-bad-*")}, QDir::AllEntries | QDir::System);
        QVERIFY2(!aside.isEmpty(), qPrintable(aside.join(u' ')));
        QVERIFY(message.contains(aside.first()));
        if (!bytes.isEmpty()) {
            QFile kept(Dir.filePath(aside.first()));
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), bytes);
        }
        QCOMPARE(Rows(Path, QStringLiteral("SELECT question FROM questions")),
                 QStringList{"2 + 3 = ?"});
        // The next answer goes in without a word.
        history.recordQuestion(Question(QStringLiteral("new"), "2026-12-14T11:01:00.000+01:00"));
        QCOMPARE(Rows(Path, QStringLiteral("SELECT COUNT(*) FROM questions")), QStringList{"2"});
    }

    // A newer program's file is neither written nor moved aside.
    void newerFileIsLeftAlone() {
        {
            SqliteHistory history(Path);
            history.recordQuestion(Question(QStringLiteral("a"), "2026-12-14T10:00:00.000+01:00"));
        }
        Rows(Path, QStringLiteral("PRAGMA user_version=99"));
        SqliteHistory history(Path);
        QVERIFY_THROWS_EXCEPTION(
            SumquillError,
            history.recordQuestion(Question(QStringLiteral("b"), "2026-12-14T10:00:00.000+01:00")));
        QVERIFY_THROWS_EXCEPTION(NewerHistoryError, history.isEmpty());
        QVERIFY_THROWS_EXCEPTION(
            NewerHistoryError,
            history.endSet(QStringLiteral("a"), QDateTime::currentDateTime(), SetEnd::Finished));
        QVERIFY_THROWS_EXCEPTION(NewerHistoryError, history.clear());
        QCOMPARE(Rows(Path, QStringLiteral("SELECT COUNT(*), MAX(ended) IS NULL FROM questions q "
                                           "JOIN sets s ON s.id = q.set_id")),
                 QStringList{"1|1"});
        QCOMPARE(QDir(Dir.path()).entryList({QStringLiteral("history-bad-*")}), QStringList());
    }

    // The file or its folder goes away under a running history: the answers
    // go on in a file at the same path, the user hears of it once, and every
    // answer that was acknowledged is in the file at the path afterwards
    // (or, when the file was renamed, under its new name).
    void answersSurviveTheFileMovingAway_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("atPath");    // questions in the file at the path at the end
        QTest::addColumn<int>("elsewhere"); // in the renamed file
        QTest::addColumn<bool>("told");
        QTest::newRow("deleted") << "delete" << 6 << 0 << true;
        QTest::newRow("deleted with its journal") << "delete all" << 6 << 0 << true;
        QTest::newRow("renamed") << "rename" << 3 << 3 << true;
        QTest::newRow("moved aside by another copy") << "aside" << 3 << 3 << true;
        QTest::newRow("folder removed") << "remove folder" << 6 << 0 << true;
        QTest::newRow("folder full, then room again") << "full" << 6 << 0 << false;
    }
    void answersSurviveTheFileMovingAway() {
        QFETCH(QString, how);
        QFETCH(int, atPath);
        QFETCH(int, elsewhere);
        QFETCH(bool, told);
        const QString folder = Dir.filePath(QStringLiteral("data"));
        const QString path = folder + QStringLiteral("/history.sqlite");
        const QString renamed = Dir.filePath(QStringLiteral("renamed.sqlite"));
        SqliteHistory history(path);
        QStringList notices;
        int failed = 0;
        int number = 0;
        auto answer = [&] {
            SolvedQuestion q = Question(QStringLiteral("set"), "2026-12-14T10:00:00.000+01:00");
            q.number = ++number;
            try {
                history.recordQuestion(q);
            } catch (const HistoryNotice& notice) {
                notices << notice.message();
            } catch (const SumquillError&) {
                ++failed;
            }
        };
        for (int i = 0; i < 3; ++i)
            answer();
        QCOMPARE(history.progress(EveryChild, QDate(2026, 12, 14)).value(0).allTime.questions, 3);

        if (how == u"delete") {
            QVERIFY(QFile::remove(path));
        } else if (how == u"delete all") {
            for (const char* part : {"", "-wal", "-shm"})
                QFile::remove(path + QLatin1String(part));
        } else if (how == u"rename") {
            QVERIFY(QFile::rename(path, renamed));
        } else if (how == u"aside") {
            // Another copy moved it aside with its journal and began a new one.
            for (const char* part : {"", "-wal", "-shm"})
                QFile::rename(path + QLatin1String(part), renamed + QLatin1String(part));
            QVERIFY(SqliteHistory(path).isEmpty());
        } else if (how == u"remove folder") {
            QVERIFY(QDir(folder).removeRecursively());
        } else if (how == u"full") {
            // No byte can be added to any file, as on a full disk.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &limit), 0);
            const rlimit before = limit;
            limit.rlim_cur = 0;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
            answer();
            answer();
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &before), 0);
            QCOMPARE(failed, 2);
            number -= 2; // written again once there is room, as the recorder does
            failed = 0;
        }
        for (int i = 0; i < 3; ++i)
            answer();
        QCOMPARE(failed, 0);
        QCOMPARE(notices.size(), told ? 1 : 0);
        if (told)
            QVERIFY2(notices[0].contains(path), qPrintable(notices[0]));
        // The window reads what is at the path too.
        QCOMPARE(history.progress(EveryChild, QDate(2026, 12, 14)).value(0).allTime.questions,
                 atPath);
        QCOMPARE(Rows(path, QStringLiteral("SELECT COUNT(DISTINCT number) FROM questions")),
                 QStringList{QString::number(atPath)});
        if (elsewhere > 0)
            QCOMPARE(Rows(renamed, QStringLiteral("SELECT COUNT(*) FROM questions")),
                     QStringList{QString::number(elsewhere)});
        QCOMPARE(Rows(path, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
    }

    // The window and the recorder each have their own connection; both find
    // the deleted file's answers and neither copies them twice.
    void twoConnectionsCopyADeletedFileOnce() {
        SqliteHistory writer(Path);
        SqliteHistory reader(Path);
        for (int i = 1; i <= 4; ++i) {
            SolvedQuestion q = Question(QStringLiteral("set"), "2026-12-14T10:00:00.000+01:00");
            q.number = i;
            writer.recordQuestion(q);
        }
        writer.endSet(QStringLiteral("set"), At("2026-12-14T10:05:00.000+01:00"), SetEnd::Finished);
        QVERIFY(!reader.isEmpty());
        QVERIFY(QFile::remove(Path));
        QVERIFY(!reader.isEmpty()); // the reader finds it first and copies quietly
        SolvedQuestion q = Question(QStringLiteral("next"), "2026-12-14T11:00:00.000+01:00");
        QVERIFY_THROWS_EXCEPTION(HistoryNotice, writer.recordQuestion(q));
        QCOMPARE(reader.progress(EveryChild, QDate(2026, 12, 14)).value(0).allTime.questions, 5);
        QCOMPARE(Rows(Path, QStringLiteral("SELECT s.token, COUNT(*), s.answered, s.outcome "
                                           "FROM questions q JOIN sets s ON s.id = q.set_id "
                                           "GROUP BY s.id ORDER BY s.id")),
                 QStringList({"set|4|4|finished", "next|1|1|"}));
    }

    // A history written by the released program is brought up to date in
    // place: nothing lost, the figures the same as counted from its answers,
    // and it goes on being written.
    void releasedFileIsUpgraded() {
        QVERIFY(QFile::copy(QStringLiteral(SUMQUILL_TEST_DATA "/history-schema1.sqlite"), Path));
        QFile::setPermissions(Path, QFile::ReadOwner | QFile::WriteOwner);
        const QStringList before = Rows(Path, SchemaOneQuestions);
        QCOMPARE(before.size(), 73);
        SqliteHistory history(Path);
        QStringList rows;
        for (const ProgressRow& r : history.progress(EveryChild, QDate(2026, 11, 30)))
            rows << QStringLiteral("%1.%2 %3 %4 left %5")
                        .arg(r.operation)
                        .arg(r.level)
                        .arg(Figures(r.allTime), Figures(r.lastWeek))
                        .arg(r.allTime.setsLeftByBack);
        // As counted from its answers with the released program's own queries.
        QCOMPARE(rows, QStringList({"1.1 1/10/7 1/10/7 left 0", "1.2 1/10/7 1/10/7 left 0",
                                    "2.1 2/20/14 2/20/14 left 0", "2.2 1/10/7 1/10/7 left 0",
                                    "3.1 1/10/6 1/10/6 left 0", "3.2 2/13/8 2/13/8 left 1"}));
        QCOMPARE(Rows(Path, SchemaOneQuestions), before);
        QCOMPARE(Rows(Path, QStringLiteral("PRAGMA user_version")),
                 QStringList{QString::number(SqliteHistory::SchemaVersion)});
        QCOMPARE(Rows(Path, QStringLiteral("SELECT ROUND(TOTAL(play_seconds)) FROM day_figures")),
                 QStringList{"800"});
        QStringList missed;
        for (const MissedFact& f : history.mostMissed(EveryChild, 10))
            missed << QStringLiteral("%1:%2").arg(f.question).arg(f.misses);
        QCOMPARE(missed, QStringList({"6 x 7 = ?:8", "7 x 8 = ?:6", "12 + 9 = ?:3"}));
        history.recordQuestion(Question(QStringLiteral("after"), "2026-11-30T20:00:00.000+01:00"));
        QCOMPARE(Rows(Path, QStringLiteral("SELECT COUNT(*) FROM questions")), QStringList{"74"});
        QCOMPARE(Rows(Path, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
        // Every set, the one after the upgrade too, is the first child's, who
        // is named after the account.
        const QList<Child> children = history.children();
        QCOMPARE(children.size(), 1);
        QVERIFY(!children[0].name.isEmpty());
        QVERIFY(children[0].name.toUcs4().size() <= MaxChildNameLength);
        QCOMPARE(children[0].lastPlayed, At("2026-11-30T20:00:00.000+01:00"));
        QCOMPARE(Rows(Path, QStringLiteral("SELECT COUNT(*) FROM sets WHERE child_id = %1")
                                .arg(children[0].id)),
                 QStringList{"9"});
    }

    // Each older schema is brought up to date with nothing lost: the questions
    // and sets as they were, each set a child's, and each child's figures as
    // counted from its own answers. The schema-3 file was written through
    // SqliteHistory by the released program (the test case
    // makeSchemaThreeFixture of commit 79bf86b, run with SUMQUILL_MAKE_FIXTURE
    // naming the file): two children, sets from before they were told apart,
    // finished and left by Back over six days in Berlin time, across midnight
    // and the spring clock change, one killed under way. The schema-2 file is
    // made from it by taking the children away as schema 3 added them.
    void olderFilesAreUpgraded_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("schema");
        QTest::addColumn<QStringList>("setsPerChild"); // child name: sets
        const QString account = QStringLiteral("(account)");
        QTest::newRow("1") << "history-schema1.sqlite" << 1 << QStringList{account + ": 8"};
        QTest::newRow("2") << "history-schema3.sqlite" << 2 << QStringList{account + ": 21"};
        QTest::newRow("3") << "history-schema3.sqlite" << 3
                           << QStringList{"Anna: 12", "Юрий 由紀: 9"};
    }
    void olderFilesAreUpgraded() {
        QFETCH(QString, file);
        QFETCH(int, schema);
        QFETCH(QStringList, setsPerChild);
        QVERIFY(QFile::copy(QStringLiteral(SUMQUILL_TEST_DATA "/") + file, Path));
        QFile::setPermissions(Path, QFile::ReadOwner | QFile::WriteOwner);
        if (schema == 2)
            for (const char* statement :
                 {"DROP INDEX sets_by_child", "ALTER TABLE sets DROP COLUMN child_id",
                  "DROP TABLE children", "PRAGMA user_version=2"})
                QCOMPARE(Rows(Path, QString::fromUtf8(statement)), QStringList());
        const QString sets = QStringLiteral(
            "SELECT id, token, started, started_day, operation, level, ended, outcome, answered, "
            "first_try_right, wrong_clicks FROM sets ORDER BY id");
        const QStringList questionsBefore = Rows(Path, SchemaOneQuestions);
        const QStringList setsBefore = Rows(Path, sets);
        SqliteHistory history(Path);
        QVERIFY(!history.isEmpty());
        QCOMPARE(Rows(Path, QStringLiteral("PRAGMA user_version")), QStringList{"4"});
        QCOMPARE(Rows(Path, SchemaOneQuestions), questionsBefore);
        QCOMPARE(Rows(Path, sets), setsBefore);
        QCOMPARE(
            Rows(Path, QStringLiteral("SELECT COUNT(*), TOTAL(practice), "
                                      "(SELECT TOTAL(wrong_after_solved) FROM questions) "
                                      "FROM sets WHERE child_id IN (SELECT id FROM children)")),
            QStringList{QStringLiteral("%1|0|0").arg(setsBefore.size())});
        QStringList perChild;
        int questions = 0;
        for (const Child& child : history.children()) {
            perChild << QStringLiteral("%1: %2")
                            .arg(schema < 3 ? QStringLiteral("(account)") : child.name)
                            .arg(Rows(Path, QStringLiteral("SELECT COUNT(*) FROM sets WHERE "
                                                           "child_id = %1")
                                                .arg(child.id))
                                     .value(0));
            // Counted from the child's answers here, from the kept figures there.
            QStringList counted = Rows(
                Path, QStringLiteral("SELECT q.operation || '.' || q.level || ' ' || "
                                     "COUNT(DISTINCT s.id) || '/' || COUNT(*) || '/' || "
                                     "SUM(q.first_try_right) || ' left ' || (SELECT COUNT(*) FROM "
                                     "sets WHERE child_id = %1 AND operation = q.operation AND "
                                     "level = q.level AND outcome = 'back') FROM questions q "
                                     "JOIN sets s ON s.id = q.set_id WHERE s.child_id = %1 "
                                     "GROUP BY q.operation, q.level ORDER BY 1")
                          .arg(child.id));
            QStringList kept;
            for (const ProgressRow& r : history.progress(child.id, QDate(2026, 12, 14))) {
                kept << QStringLiteral("%1.%2 %3 left %4")
                            .arg(r.operation)
                            .arg(r.level)
                            .arg(Figures(r.allTime))
                            .arg(r.allTime.setsLeftByBack);
                questions += r.allTime.questions;
            }
            QCOMPARE(kept, counted);
            double played = 0;
            for (const DayFigures& d : history.lastDays(child.id, QDate(2026, 12, 14), 3650))
                played += d.playSeconds;
            QCOMPARE(QString::number(qRound(played)),
                     Rows(Path, QStringLiteral("SELECT ROUND(TOTAL((julianday(ended) - "
                                               "julianday(started)) * 86400)) FROM sets "
                                               "WHERE child_id = %1")
                                    .arg(child.id))
                         .value(0)
                         .section(u'.', 0, 0));
        }
        perChild.sort();
        QCOMPARE(perChild, setsPerChild);
        QCOMPARE(questions, questionsBefore.size());
        if (schema < 3)
            return;
        // The facts each child has still to learn, as the released program's
        // rule counts them from that child's answers alone.
        const QList<Child> children = history.children();
        QStringList missed;
        for (const Child& child : children) {
            QStringList facts;
            for (const MissedFact& f : history.mostMissed(child.id, 10))
                facts << QStringLiteral("%1:%2").arg(f.question).arg(f.misses);
            missed << child.name + u'=' + facts.join(u',');
        }
        QCOMPARE(missed, QStringList({"Юрий 由紀=15 - 8 = ?:3,7 x 8 = ?:1,3 + 4 = ?:1,12 + 9 = ?:1,"
                                      "9 x 9 = ?:1,6 x 7 = ?:1",
                                      "Anna=12 + 9 = ?:5,9 x 9 = ?:1,7 x 8 = ?:1,15 - 8 = ?:1,"
                                      "3 + 4 = ?:1"}));
        // Written on: a set with no child named is the one who played last.
        history.recordQuestion(Question(QStringLiteral("after"), "2026-04-01T17:00:00.000+02:00"));
        QCOMPARE(Rows(Path, QStringLiteral("SELECT c.name FROM sets s JOIN children c "
                                           "ON c.id = s.child_id WHERE s.token = 'after'")),
                 QStringList{"Юрий 由紀"});
        QCOMPARE(Rows(Path, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
    }

    // Every reading call, the export and clear see one child's sets, or
    // everyone's; clearing one child's history leaves the others' and the
    // children themselves.
    void eachChildSeesItsOwnHistory() {
        SqliteHistory history(Path);
        const qint64 anna = history.addChild(QStringLiteral("Anna"));
        const qint64 ben = history.addChild(QStringLiteral("Ben"));
        auto play = [&](qint64 child, const QString& token, const char* when, int operation,
                        bool right, const QString& fact) {
            SolvedQuestion q = Question(token, when, operation, right, fact);
            q.childId = child;
            history.recordQuestion(q);
            history.endSet(token, q.shown.addSecs(60), SetEnd::Finished);
        };
        play(anna, QStringLiteral("a1"), "2026-12-13T10:00:00.000+01:00", 1, false,
             QStringLiteral("2 + 3 = ?"));
        play(ben, QStringLiteral("b1"), "2026-12-14T10:00:00.000+01:00", 3, false,
             QStringLiteral("7 x 8 = ?"));
        play(ben, QStringLiteral("b2"), "2026-12-14T11:00:00.000+01:00", 3, true,
             QStringLiteral("7 x 8 = ?"));
        const QDate today(2026, 12, 14);
        auto seen = [&](qint64 child) {
            QStringList parts;
            for (const ProgressRow& r : history.progress(child, today))
                parts << QStringLiteral("%1.%2 %3")
                             .arg(r.operation)
                             .arg(r.level)
                             .arg(Figures(r.allTime));
            for (const DayFigures& d : history.lastDays(child, today, 7))
                parts << QStringLiteral("%1 %2 %3s")
                             .arg(d.day.day())
                             .arg(d.questions)
                             .arg(d.playSeconds);
            for (const MissedFact& f : history.mostMissed(child, 10))
                parts << f.question;
            parts << QStringLiteral("answers %1+%2")
                         .arg(history.answers(child, 1).size())
                         .arg(history.answers(child, 3).size());
            parts << QStringLiteral("csv %1").arg(history.exportCsv(child).count("\r\n") - 1);
            parts << (history.isEmpty(child) ? QStringLiteral("empty") : QStringLiteral("kept"));
            return parts.join(u'|');
        };
        const QString annas = QStringLiteral("1.1 1/1/0|13 1 60s|2 + 3 = ?|answers 1+0|csv 1|kept");
        const QString bens = QStringLiteral("3.1 2/2/1|14 2 120s|7 x 8 = ?|answers 0+2|csv 2|kept");
        QCOMPARE(seen(anna), annas);
        QCOMPARE(seen(ben), bens);
        QCOMPARE(seen(EveryChild), QStringLiteral("1.1 1/1/0|3.1 2/2/1|13 1 60s|14 2 120s|"
                                                  "7 x 8 = ?|2 + 3 = ?|answers 1+2|csv 3|kept"));
        history.clear(ben);
        QCOMPARE(seen(ben), QStringLiteral("answers 0+0|csv 0|empty"));
        QCOMPARE(seen(anna), annas);
        QCOMPARE(history.children().size(), 2);
        QCOMPARE(Rows(Path, QStringLiteral("SELECT (SELECT COUNT(*) FROM sets), (SELECT COUNT(*) "
                                           "FROM questions), (SELECT COUNT(*) FROM day_figures), "
                                           "(SELECT COUNT(*) FROM facts)")),
                 QStringList{"1|1|1|1"});
        history.clear();
        QCOMPARE(seen(EveryChild), QStringLiteral("answers 0+0|csv 0|empty"));
        QCOMPARE(history.children().size(), 2);
    }

    // A set with no child named goes to the only child, else to the one who
    // played last; with no child yet the account's own is made. A removed
    // child's answers still coming are not kept.
    void setsWithoutAChildNamed() {
        SqliteHistory history(Path);
        history.recordQuestion(Question(QStringLiteral("first"), "2026-12-14T10:00:00.000+01:00"));
        QCOMPARE(history.children().size(), 1);
        const qint64 account = history.children()[0].id;
        const qint64 ben = history.addChild(QStringLiteral("Ben"));
        SolvedQuestion q = Question(QStringLiteral("ben"), "2026-12-14T11:00:00.000+01:00");
        q.childId = ben;
        history.recordQuestion(q);
        history.recordQuestion(Question(QStringLiteral("later"), "2026-12-14T12:00:00.000+01:00"));
        history.removeChild(ben);
        q = Question(QStringLiteral("gone"), "2026-12-14T13:00:00.000+01:00");
        q.childId = ben;
        history.recordQuestion(q);
        QCOMPARE(Rows(Path, QStringLiteral("SELECT token, child_id FROM sets ORDER BY id")),
                 QStringList{QStringLiteral("first|%1").arg(account)});
    }

    // The end-of-set window and the history count the same questions right
    // at the first try, whatever was clicked: a real set, recorder and file.
    // Each question's clicks in order, r right and w wrong.
    void statisticsAndHistoryAgree_data() {
        QTest::addColumn<QString>("clicks"); // ten questions
        QTest::addColumn<int>("correct");    // as the end-of-set window counts
        QTest::newRow("right at once") << "r r r r r r r r r r" << 10;
        QTest::newRow("wrong after solved") << "rw r r r r r r r r r" << 9;
        QTest::newRow("right twice") << "rr r r r r r r r r r" << 10;
        QTest::newRow("wrong, right, wrong") << "wrw r r r r r r r r r" << 9;
        QTest::newRow("every state") << "r rw rr wrw wr rwr wwr rrw rwwr r" << 3;
        QTest::newRow("nothing right at once") << "wr rw wr rw wr rw wr rw wr rw" << 0;
    }
    void statisticsAndHistoryAgree() {
        QFETCH(QString, clicks);
        QFETCH(int, correct);
        SqliteHistory history(Path);
        QDateTime now = At("2026-12-14T16:00:00.000+01:00");
        QStringList reports;
        QuizSet quiz;
        HistoryRecorder recorder([&]() -> History& { return history; },
                                 [&](const QString& m) { reports << m; }, [&] { return now; });
        connect(&quiz, &QuizSet::questionShown, &recorder,
                [&](int operation, int level, const QString& question, const QString& answer) {
                    recorder.questionShown(operation, level, question, answer, quiz.isPractice());
                });
        connect(&quiz, &QuizSet::questionSolved, &recorder, &HistoryRecorder::questionSolved);
        connect(&quiz, &QuizSet::wrongAfterSolved, &recorder, &HistoryRecorder::wrongAfterSolved);
        connect(&quiz, &QuizSet::setFinished, &recorder, &HistoryRecorder::setFinished);
        int shown = -1;
        connect(&quiz, &QuizSet::setFinished, [&](int, int right, int) { shown = right; });
        quiz.chooseOperation(3);
        quiz.chooseLevel(2);
        int lateWrong = 0;
        for (const QString& question : clicks.split(u' ')) {
            const QuestionRecord& on = quiz.showQuestion();
            int right = 0, wrong = 0;
            for (int n = 1; n <= QuestionRecord::ChoiceCount; ++n)
                (on.choice(n) == on.CorrectAnswer ? right : wrong) = n;
            QVERIFY(right && wrong);
            for (QChar click : question)
                quiz.judge(click == u'r' ? right : wrong);
            lateWrong += question.mid(question.indexOf(u'r')).count(u'w');
            now = now.addSecs(5);
            quiz.next();
        }
        QVERIFY2(reports.isEmpty(), qPrintable(reports.join(u'\n')));
        QCOMPARE(shown, correct);
        const ProgressRow row = history.progress(EveryChild, now.date()).value(0);
        QCOMPARE(row.allTime.questions, 10);
        QCOMPARE(row.allTime.firstTryRight, correct);
        QCOMPARE(history.lastDays(EveryChild, now.date(), 1).value(0).firstTryRight, correct);
        QByteArray csv = history.exportCsv();
        QCOMPARE(csv.count(",yes,"), correct);
        QCOMPARE(Rows(Path, QStringLiteral("SELECT s.first_try_right, SUM(q.first_try_right), "
                                           "SUM(q.wrong_after_solved) FROM sets s JOIN questions q "
                                           "ON q.set_id = s.id")),
                 QStringList{QStringLiteral("%1|%1|%2").arg(correct).arg(lateWrong)});
        // The facts' figures are those counted again from the answers.
        const auto missed = [&] {
            QStringList facts;
            for (const MissedFact& f : history.mostMissed(EveryChild, 20))
                facts << QStringLiteral("%1:%2").arg(f.question).arg(f.misses);
            return facts;
        };
        const QStringList kept = missed();
        history.rebuildFigures();
        QCOMPARE(missed(), kept);
    }

    // The recorder keeps each set for the player it began with: the child
    // named, the only or last child when no one was chosen, and nothing at
    // all for the guest; a practice set is marked.
    void recorderFollowsThePlayer() {
        SqliteHistory history(Path);
        const qint64 anna = history.addChild(QStringLiteral("Anna"));
        const qint64 ben = history.addChild(QStringLiteral("Ben"));
        QDateTime now = At("2026-12-14T16:00:00.000+01:00");
        HistoryRecorder recorder([&]() -> History& { return history; }, [](const QString&) {},
                                 [&] { return now; });
        auto playSet = [&](const QString& fact, bool practice,
                           const std::function<void()>& midway = {}) {
            for (int n = 0; n < 2; ++n) {
                now = now.addSecs(10);
                recorder.questionShown(1, 1, fact, QStringLiteral("5"), practice);
                if (n == 1 && midway)
                    midway();
                recorder.questionSolved(0);
                recorder.wrongAfterSolved();
            }
            recorder.setFinished();
        };
        const Player guest;
        recorder.playFor(Player{Child{ben, QStringLiteral("Ben"), {}}});
        playSet(QStringLiteral("ben"), false, [&] { recorder.playFor(guest); });
        playSet(QStringLiteral("guest"), false, [&] { recorder.playFor(std::nullopt); });
        playSet(QStringLiteral("nobody"), true);
        recorder.playFor(Player{Child{anna, QStringLiteral("Anna"), {}}});
        playSet(QStringLiteral("anna"), true);
        QCOMPARE(Rows(Path, QStringLiteral("SELECT c.name, q.question, s.practice, COUNT(*), "
                                           "SUM(q.wrong_after_solved) FROM sets s JOIN children c "
                                           "ON c.id = s.child_id JOIN questions q ON "
                                           "q.set_id = s.id GROUP BY s.id ORDER BY s.id")),
                 QStringList({"Ben|ben|0|2|2", "Ben|nobody|1|2|2", "Anna|anna|1|2|2"}));
        QCOMPARE(history.progress(anna, now.date()).value(0).allTime.firstTryRight, 0);
    }

    // Children are added, renamed and removed; a name is checked the same way
    // each time, and removing a child removes its answers and nothing else.
    void childrenAreKeptApart() {
        SqliteHistory history(Path);
        QVERIFY(history.children().isEmpty());
        const qint64 anna = history.addChild(QStringLiteral("  Anna "));
        const qint64 yuki = history.addChild(QStringLiteral("由紀"));
        const struct {
            const char* name;
            const char* error;
        } bad[] = {
            {"", "Please type the child's name"},
            {"   ", "Please type the child's name"},
            {"ANNA", "There is already a child named \"Anna\""},
            {"0123456789012345678901234567890123456789x", "A name can have at most 40 characters"}};
        for (const auto& [name, error] : bad) {
            QString message;
            try {
                history.addChild(QString::fromUtf8(name));
            } catch (const SumquillError& e) {
                message = e.message();
            }
            QCOMPARE(message, QString::fromUtf8(error));
        }
        // Forty letters outside the first plane are forty, not eighty.
        history.renameChild(
            yuki, QString(20, QChar(0xD83D))
                      .replace(QString(QChar(0xD83D)), QStringLiteral("\U0001F600\u7531")));
        history.renameChild(anna, QStringLiteral("anna")); // its own name in another case
        SolvedQuestion q = Question(QStringLiteral("a1"), "2026-12-14T10:00:00.000+01:00");
        q.childId = anna;
        history.recordQuestion(q);
        q = Question(QStringLiteral("y1"), "2026-12-14T11:00:00.000+01:00");
        q.childId = yuki;
        history.recordQuestion(q);
        QStringList names;
        for (const Child& c : history.children())
            names << QString::number(c.id == anna ? 1 : 2) + c.lastPlayed.toString(Qt::ISODate);
        QCOMPARE(names, QStringList({"22026-12-14T11:00:00+01:00", "12026-12-14T10:00:00+01:00"}));
        history.removeChild(yuki);
        QCOMPARE(history.children().size(), 1);
        QCOMPARE(Rows(Path, QStringLiteral("SELECT s.token FROM questions q JOIN sets s "
                                           "ON s.id = q.set_id")),
                 QStringList{"a1"});
        QCOMPARE(history.progress(EveryChild, QDate(2026, 12, 14)).value(0).allTime.questions, 1);
        // With one child left, a set without a child named is that child's.
        history.recordQuestion(Question(QStringLiteral("a2"), "2026-12-14T12:00:00.000+01:00"));
        QCOMPARE(
            Rows(Path, QStringLiteral("SELECT COUNT(*) FROM sets WHERE child_id = %1").arg(anna)),
            QStringList{"2"});
    }

    // A fact leaves a child's list once it was right at the first try three
    // times in a row after its last miss, and comes back missed anew; the list
    // is ranked by the misses since it was last learned. A wrong click after
    // the solve makes a miss of it, also when later answers followed.
    void learnedFactsLeaveTheList_data() {
        // Per fact, Anna's unless "B." names Ben: r right at the first try, m
        // missed, x right then a wrong click after the solve; "@k" spoils the
        // fact's k-th answer that way once all are given.
        QTest::addColumn<QString>("answers");
        QTest::addColumn<QString>("listed"); // Anna's fact:misses in order | Ben's
        QTest::newRow("missed, then right twice") << "a:mrr"
                                                  << "a:1 |";
        QTest::newRow("missed, then right three times") << "a:mrrr"
                                                        << "|";
        QTest::newRow("learned, then missed again") << "a:mmmrrrm"
                                                    << "a:1 |";
        QTest::newRow("a miss breaks the run") << "a:mrrmrr"
                                               << "a:2 |";
        QTest::newRow("ranked by misses since learned") << "a:mmmmrrrmm b:mmm c:r"
                                                        << "b:3 a:2 |";
        QTest::newRow("spoilt after the solve") << "a:mrrx"
                                                << "a:2 |";
        QTest::newRow("spoilt once learned") << "a:mrrrx"
                                             << "a:1 |";
        QTest::newRow("an earlier answer spoilt") << "a:mrrrr@3"
                                                  << "a:2 |";
        QTest::newRow("each child learns alone") << "a:mrrr B.a:mmr b:r B.b:rrx"
                                                 << "| a:2 b:1";
    }
    void learnedFactsLeaveTheList() {
        QFETCH(QString, answers);
        QFETCH(QString, listed);
        SqliteHistory history(Path);
        const qint64 anna = history.addChild(QStringLiteral("Anna"));
        const qint64 ben = history.addChild(QStringLiteral("Ben"));
        int n = 0;
        for (const QString& fact : answers.split(u' ')) {
            const bool forBen = fact.startsWith(QStringLiteral("B."));
            const QString name = fact.section(u':', 0, 0).remove(QStringLiteral("B."));
            const QString given = fact.section(u':', 1).section(u'@', 0, 0);
            QStringList tokens;
            for (QChar a : given) {
                const QString token = QStringLiteral("s%1").arg(n);
                SolvedQuestion q =
                    Question(token, "2026-12-14T10:00:00.000+01:00", 3, a != u'm', name);
                q.number = ++n;
                q.childId = forBen ? ben : anna;
                history.recordQuestion(q);
                if (a == u'x')
                    history.wrongAfterSolved(token, n);
                tokens << token;
            }
            if (fact.contains(u'@')) {
                const int k = fact.section(u'@', 1).toInt();
                history.wrongAfterSolved(tokens[k - 1], n - int(given.size()) + k);
            }
        }
        const auto lists = [&] {
            QStringList got;
            for (qint64 child : {anna, ben}) {
                QStringList facts;
                for (const MissedFact& f : history.mostMissed(child, 10))
                    facts << QStringLiteral("%1:%2").arg(f.question).arg(f.misses);
                got << facts.join(u' ');
            }
            return got.join(QStringLiteral(" | ")).trimmed();
        };
        QCOMPARE(lists(), listed);
        // Counted again from the answers, the figures are the same.
        history.rebuildFigures();
        QCOMPARE(lists(), listed);
    }

    // A set counts, with its play time by the clock on the wall, on the day
    // it began in Berlin: across midnight, and across both changes of the
    // clocks; each question on the day it was shown.
    void playTimeAndSetsCountByDay() {
        SqliteHistory history(Path);
        const qint64 anna = history.addChild(QStringLiteral("Anna"));
        const qint64 ben = history.addChild(QStringLiteral("Ben"));
        const QTimeZone berlin("Europe/Berlin");
        QVERIFY(berlin.isValid());
        QDateTime now;
        HistoryRecorder recorder([&]() -> History& { return history; }, [](const QString&) {},
                                 [&] { return now; });
        // Each step: minutes since the set began (UTC), then s a question
        // solved, b Back, f the set finished.
        auto play = [&](qint64 child, const QDateTime& startUtc, const QString& steps) {
            recorder.playFor(Player{Child{child, QString(), {}}});
            for (const QString& step : steps.split(u' ')) {
                now = startUtc.addSecs(60 * step.chopped(1).toInt()).toTimeZone(berlin);
                if (step.endsWith(u's')) {
                    recorder.questionShown(1, 1, QStringLiteral("2 + 3 = ?"), QStringLiteral("5"));
                    recorder.questionSolved(0);
                } else if (step.endsWith(u'b')) {
                    recorder.setLeft();
                } else {
                    recorder.setFinished();
                }
            }
        };
        const auto utc = [](int month, int day, int hour, int minute) {
            return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::UTC);
        };
        play(anna, utc(3, 28, 22, 50), "0s 8s 13s 15b"); // 23:50 to 00:05
        play(anna, utc(3, 29, 0, 55), "0s 10f");         // 01:55 CET to 03:05 CEST
        play(ben, utc(10, 24, 23, 50), "0s 20f");        // 01:50 CEST to 02:10 CEST
        play(ben, utc(10, 25, 0, 50), "0s 20s 30f");     // 02:50 CEST to 02:20 CET
        const auto days = [&](qint64 child, QDate today) {
            QStringList shown;
            for (const DayFigures& d : history.lastDays(child, today, 7))
                shown << QStringLiteral("%1 sets %2 left %3 questions %4 minutes %5")
                             .arg(d.day.day())
                             .arg(d.sets)
                             .arg(d.setsLeftByBack)
                             .arg(d.questions)
                             .arg(d.playSeconds / 60);
            return shown;
        };
        const QStringList spring{"28 sets 1 left 1 questions 2 minutes 15",
                                 "29 sets 1 left 0 questions 2 minutes 10"};
        QCOMPARE(days(anna, QDate(2026, 3, 29)), spring);
        QCOMPARE(days(EveryChild, QDate(2026, 3, 29)), spring);
        QCOMPARE(days(ben, QDate(2026, 3, 29)), QStringList());
        QCOMPARE(days(ben, QDate(2026, 10, 25)),
                 QStringList{"25 sets 2 left 0 questions 3 minutes 50"});
    }

    // An export stopped halfway says so; one that goes through is whole.
    void exportCanBeStopped() {
        SqliteHistory history(Path);
        history.recordQuestion(Question(QStringLiteral("s"), "2026-12-14T10:00:00.000+01:00"));
        Rows(Path, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n "
                                  "WHERE i < 2500) INSERT INTO questions (set_id, number, shown, "
                                  "shown_day, operation, level, question, answer, "
                                  "first_try_right, wrong_clicks, seconds) SELECT set_id, i, "
                                  "shown, shown_day, operation, level, question, answer, "
                                  "first_try_right, wrong_clicks, seconds FROM questions, n"));
        history.rebuildFigures();
        QByteArray csv;
        QBuffer out(&csv);
        out.open(QIODevice::WriteOnly);
        QList<qint64> told;
        QVERIFY(!history.exportCsv(EveryChild, out, [&](qint64 done, qint64 total) {
            told << done << total;
            return done < 2000;
        }));
        QCOMPARE(told, QList<qint64>({1000, 2500, 2000, 2500}));
        QCOMPARE(history.exportCsv().count("\r\n"), 2501);
    }

    // In the program the recorder hands every write to the disk writer the
    // moment it knows it: the history is only ever touched on the writer's
    // thread, in the order of play, and the set's end is written at once.
    void recorderWritesOnTheDiskWriterInOrder() {
        QSet<QThread*> threads;
        std::unique_ptr<SqliteHistory> history;
        DiskWriter writer;
        SetProgramDiskWriter(&writer);
        {
            HistoryRecorder recorder(
                [&]() -> History& {
                    threads.insert(QThread::currentThread());
                    if (!history)
                        history = std::make_unique<SqliteHistory>(Path);
                    return *history;
                },
                [](const QString& m) { QFAIL(qPrintable(m)); });
            for (int i = 0; i < 10; ++i) {
                recorder.questionShown(2, 1, QStringLiteral("%1 - 4 = ?").arg(i + 4),
                                       QString::number(i));
                recorder.questionSolved(i % 3);
            }
            recorder.setFinished();
            QVERIFY(writer.drain(30000));
            QCOMPARE(Rows(Path, QStringLiteral("SELECT outcome, answered, wrong_clicks FROM sets")),
                     QStringList{"finished|10|9"});
            recorder.finish();
            writer.post([&] { history.reset(); });
            writer.finish();
        }
        SetProgramDiskWriter(nullptr);
        QCOMPARE(threads.size(), 1);
        QVERIFY(!threads.contains(QThread::currentThread()));
        QStringList expected;
        for (int i = 0; i < 10; ++i)
            expected << QStringLiteral("%1|%2 - 4 = ?|%3").arg(i + 1).arg(i + 4).arg(i % 3);
        QCOMPARE(Rows(Path, QStringLiteral("SELECT number, question, wrong_clicks FROM questions "
                                           "ORDER BY id")),
                 expected);
    }

    // Another connection holds the write lock for longer than the history
    // waits: the answers wait in memory, in order, the user is told once how
    // many wait, and all of them arrive once the lock is let go, whether the
    // next answer, the retry timer or the quit is the first to try again.
    // Held past the quit, the last word says how many answers were lost.
    void answersWaitWhileTheFileIsLocked_data() {
        QTest::addColumn<int>("whileHeld");
        QTest::addColumn<bool>("leaveTheSet");
        QTest::addColumn<QString>("tryAgain");
        QTest::newRow("one answer, the next answer") << 1 << false << "next answer";
        QTest::newRow("three answers and Back, the next answer") << 3 << true << "next answer";
        QTest::newRow("two answers, the timer") << 2 << false << "timer";
        QTest::newRow("two answers and Back, the quit") << 2 << true << "quit";
        QTest::newRow("held past the quit") << 2 << false << "never";
    }
    void answersWaitWhileTheFileIsLocked() {
        QFETCH(int, whileHeld);
        QFETCH(bool, leaveTheSet);
        QFETCH(QString, tryAgain);
        SqliteHistory history(Path, 100);
        QStringList reports;
        int solved = 0;
        auto recorder = std::make_unique<HistoryRecorder>([&]() -> History& { return history; },
                                                          [&](const QString& m) { reports << m; });
        const auto answer = [&] {
            ++solved;
            recorder->questionShown(1, 1, QStringLiteral("%1 + 1 = ?").arg(solved),
                                    QString::number(solved + 1));
            recorder->questionSolved(0);
        };
        answer();
        QCOMPARE(Rows(Path, QStringLiteral("SELECT COUNT(*) FROM questions")), QStringList{"1"});

        QStringList held;
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
            db.setDatabaseName(Path);
            QVERIFY(db.open());
            QSqlQuery lock(db);
            QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
            for (int i = 0; i < whileHeld; ++i)
                answer();
            if (leaveTheSet)
                recorder->setLeft();
            QCOMPARE(recorder->waiting(), whileHeld);
            QVERIFY(recorder->retryTimer().isActive());
            if (tryAgain == u"never") {
                recorder.reset();
            } else {
                QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
            }
            held = reports;
        }
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));

        QCOMPARE(held.size(), tryAgain == u"never" ? 2 : 1);
        QVERIFY2(held[0].startsWith(QStringLiteral("The history file \"") + Path) &&
                     held[0].endsWith(
                         QStringLiteral("cannot be written: database is locked. The quiz goes on; "
                                        "1 answer waits to be written")),
                 qPrintable(held[0]));
        if (tryAgain == u"never") {
            QVERIFY2(held[1].endsWith(QStringLiteral(". %1 answers were not kept").arg(whileHeld)),
                     qPrintable(held[1]));
            QCOMPARE(Rows(Path, QStringLiteral("SELECT COUNT(*) FROM questions")),
                     QStringList{"1"});
            return;
        }
        if (tryAgain == u"next answer") {
            // No sooner after the last failed attempt than that attempt took.
            QTest::qWait(150);
            answer();
        } else if (tryAgain == u"timer")
            recorder->retry(); // what the timer calls
        else
            recorder.reset();
        QCOMPARE(reports.size(), 1);
        if (recorder) {
            QCOMPARE(recorder->waiting(), 0);
            QVERIFY(!recorder->retryTimer().isActive());
        }
        QStringList expected;
        for (int n = 1; n <= solved; ++n)
            expected << QStringLiteral("%1 + 1 = ?").arg(n);
        QCOMPARE(Rows(Path, QStringLiteral("SELECT question FROM questions ORDER BY id")),
                 expected);
        QCOMPARE(
            Rows(Path, QStringLiteral("SELECT answered, outcome FROM sets ORDER BY id")).first(),
            QStringLiteral("%1|%2")
                .arg(leaveTheSet ? 1 + whileHeld : solved)
                .arg(leaveTheSet ? QStringLiteral("back") : QString()));
    }

    // The recorder tells the user once per problem and the quiz goes on.
    void recorderReportsEachProblemOnce() {
        QStringList reports;
        int asked = 0;
        HistoryRecorder recorder(
            [&]() -> History& {
                ++asked;
                throw SumquillError(QStringLiteral("Cannot load the history"));
            },
            [&](const QString& m) { reports << m; });
        for (int i = 1; i <= 3; ++i) {
            recorder.questionShown(1, 1, QStringLiteral("1 + 1 = ?"), QStringLiteral("2"));
            recorder.questionSolved(0);
        }
        recorder.setFinished();
        QCOMPARE(asked, 4);
        QCOMPARE(reports, QStringList{"Cannot load the history. The quiz goes on; 1 answer waits "
                                      "to be written"});
    }

    // Two copies of the program writing at the same time lose nothing.
    // Two machines writing one pupil's history on a network home folder, or
    // two copies on one: the journal suits the folder, and nothing is lost.
    void twoWritersAtOnceLoseNothing_data() {
        QTest::addColumn<QString>("filesystem");
        QTest::addColumn<QString>("journal");
        QTest::newRow("local folder") << "local"
                                      << "wal";
        QTest::newRow("network folder") << "nfs"
                                        << "delete";
    }
    void twoWritersAtOnceLoseNothing() {
        QFETCH(QString, filesystem);
        QFETCH(QString, journal);
        constexpr int each = 150;
        QList<QProcess*> writers;
        for (const char* name : {"first", "second"}) {
            auto* writer = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("SUMQUILL_HISTORY_WRITER"),
                       Path + u'\n' + QLatin1String(name) + u'\n' + QString::number(each) + u'\n' +
                           filesystem);
            writer->setProcessEnvironment(env);
            writer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            writer->start(QCoreApplication::applicationFilePath(), {});
            writers << writer;
        }
        for (QProcess* writer : writers) {
            QVERIFY(writer->waitForFinished(120000));
            QCOMPARE(writer->exitCode(), 0);
        }
        QCOMPARE(Rows(Path, QStringLiteral("SELECT s.token, COUNT(*), s.answered FROM questions q "
                                           "JOIN sets s ON s.id = q.set_id GROUP BY s.token "
                                           "ORDER BY s.token")),
                 QStringList({QStringLiteral("first|%1|%1").arg(each),
                              QStringLiteral("second|%1|%1").arg(each)}));
        QCOMPARE(Rows(Path, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
        QCOMPARE(Rows(Path, QStringLiteral("PRAGMA journal_mode")), QStringList{journal});
    }

    // The journal by the filesystem the history's folder is on.
    void journalFollowsTheFolder_data() {
        QTest::addColumn<qlonglong>("type");
        QTest::addColumn<QString>("journal");
        QTest::newRow("ext4") << qlonglong(FilesystemMagic::Ext4) << "wal";
        QTest::newRow("tmpfs") << qlonglong(FilesystemMagic::Tmpfs) << "wal";
        QTest::newRow("unknown") << qlonglong(-1) << "wal";
        QTest::newRow("nfs") << qlonglong(FilesystemMagic::Nfs) << "delete";
        QTest::newRow("smb") << qlonglong(FilesystemMagic::Smb) << "delete";
        QTest::newRow("cifs") << qlonglong(FilesystemMagic::Cifs) << "delete";
        QTest::newRow("smb2") << qlonglong(FilesystemMagic::Smb2) << "delete";
        QTest::newRow("fuse (sshfs)") << qlonglong(FilesystemMagic::Fuse) << "delete";
    }
    void journalFollowsTheFolder() {
        QFETCH(qlonglong, type);
        QFETCH(QString, journal);
        QString asked;
        SetFilesystemTypeForTesting([&](const QString& folder) -> std::optional<long> {
            asked = folder;
            if (type < 0)
                return std::nullopt;
            return long(type);
        });
        {
            SqliteHistory history(Path);
            history.recordQuestion(
                Question(QStringLiteral("set"), "2026-12-14T10:00:00.000+01:00"));
        }
        SetFilesystemTypeForTesting(nullptr);
        QCOMPARE(asked, QFileInfo(Path).absolutePath());
        QCOMPARE(Rows(Path, QStringLiteral("PRAGMA journal_mode")), QStringList{journal});
        QCOMPARE(Rows(Path, QStringLiteral("SELECT COUNT(*) FROM questions")), QStringList{"1"});
    }

private:
    QTemporaryDir Dir;
    QString Path;
};

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QString writer = qEnvironmentVariable("SUMQUILL_HISTORY_WRITER");
    if (!writer.isEmpty()) {
        const QStringList parts = writer.split(u'\n');
        try {
            return WriterMain(parts[0], parts[1], parts[2].toInt(), parts.value(3));
        } catch (const SumquillError& error) {
            qWarning("%s", error.what());
            return 1;
        }
    }
    TestHistory test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_history.moc"
