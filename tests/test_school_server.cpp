// The school's server for real: a PostgreSQL started by this suite in a
// temporary folder (initdb, postgres on a Unix socket there), the schema file
// the administrator runs, two pupils and a teacher with logins of their own.
// Pupils' local histories are sent to it; the server is stopped in the middle
// of a set and started again; the teacher reads the class.

#include "ClassWindow.h"
#include "Error.h"
#include "SchoolServer.h"
#include "SchoolSync.h"
#include "Product.h"
#include "PostgresServer.h"
#include "SqliteHistory.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QChart>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace {

// Builds question number n of a level-1 multiplication set: "n x 7 = ?" with answer 7n, the set
// started 60 s ago and each question shown 5 s after the previous one; a question not right at
// first try has one wrong click. Example: number 3 gives "3 x 7 = ?", answer "21", shown 45 s ago.
SolvedQuestion Solved(const QString& token, int number, bool right) {
    SolvedQuestion q;
    q.setToken = token;
    q.setStarted = QDateTime::currentDateTime().addSecs(-60);
    q.operation = 3;
    q.level = 1;
    q.number = number;
    q.shown = QDateTime::currentDateTime().addSecs(-60 + number * 5);
    q.question = QStringLiteral("%1 x 7 = ?").arg(number);
    q.answer = QString::number(number * 7);
    q.firstTryRight = right;
    q.wrongClicks = right ? 0 : 1;
    q.seconds = 2.5;
    return q;
}

// Used both for set tokens and for connection names, which must not repeat.
QString NewToken() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Hand-written SQL under a login, as a curious pupil would type it.
QVariant AskAs(const SchoolServerConfig& login, const QString& sql, QString* error = nullptr) {
    // A fresh connection name per call, so calls under different logins never share a connection.
    const QString name = QStringLiteral("ask-") + NewToken();
    QVariant answer;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        // Runs of whitespace collapse to one space, then become semicolons: "dbname=school
        // user=pupil_a" becomes "dbname=school;user=pupil_a".
        db.setConnectOptions(login.options.simplified().replace(u' ', u';'));
        if (!db.open()) {
            if (error)
                *error = db.lastError().text();
            // Kept apart from "refused" so a failed login does not pass for a refused statement.
            return QStringLiteral("cannot connect");
        }
        QSqlQuery query(db);
        if (!query.exec(sql)) {
            if (error)
                *error = query.lastError().databaseText();
            answer = QStringLiteral("refused");
        } else if (query.next()) {
            answer = query.value(0);
        }
    }
    QSqlDatabase::removeDatabase(name);
    return answer;
}

} // namespace

class TestSchoolServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QString why;
        // The whole suite is skipped, with the reason, when the server cannot be started here.
        if (!Server.start(&why))
            QSKIP(qPrintable(why));
        const QString schema = QStringLiteral(SUMQUILL_SCHOOL_SQL);
        QVERIFY2(Server.admin(QStringLiteral("school"), {QStringLiteral("-f"), schema}, &why),
                 qPrintable(why));
        // Running it twice, as after an upgrade, changes nothing.
        QVERIFY2(Server.admin(QStringLiteral("school"), {QStringLiteral("-f"), schema}, &why),
                 qPrintable(why));
        // pupil_a and pupil_b are in class 3b, pupil_c in 4a, and teacher_t teaches 3b only; the
        // later slots' expected counts rest on this.
        const QString setup = QStringLiteral(
            "CREATE ROLE pupil_a LOGIN IN ROLE sumquill_pupil;"
            "CREATE ROLE pupil_b LOGIN IN ROLE sumquill_pupil;"
            "CREATE ROLE pupil_c LOGIN IN ROLE sumquill_pupil;"
            "CREATE ROLE teacher_t LOGIN IN ROLE sumquill_teacher;"
            "INSERT INTO sumquill.class_members VALUES ('3b', 'pupil_a'), ('3b', 'pupil_b'),"
            " ('4a', 'pupil_c');"
            "INSERT INTO sumquill.class_teachers VALUES ('3b', 'teacher_t');");
        QVERIFY2(Server.admin(QStringLiteral("school"), {QStringLiteral("-c"), setup}, &why),
                 qPrintable(why));
    }

    void init() { QVERIFY(Home.isValid()); }

    // Each pupil's answers reach the server under its own login, and no
    // pupil reads, writes or changes another's, whatever SQL it types.
    void pupilsAreKeptApart() {
        const QString pathA = Home.filePath(QStringLiteral("a.sqlite"));
        const QString pathB = Home.filePath(QStringLiteral("b.sqlite"));
        {
            SqliteHistory a(pathA), b(pathB);
            const QString setA = NewToken(), setB = NewToken();
            for (int n = 1; n <= 10; ++n)
                a.recordQuestion(Solved(setA, n, n % 3 != 0));
            for (int n = 1; n <= 4; ++n)
                b.recordQuestion(Solved(setB, n, true));
        }
        SchoolOutbox outboxA(pathA, Server.login(QStringLiteral("pupil_a")), QStringLiteral("pc-1"));
        SchoolOutbox outboxB(pathB, Server.login(QStringLiteral("pupil_b")), QStringLiteral("pc-2"));
        // sendWaiting returns how many answers it sent; a second call sends 0 once all are
        // acknowledged.
        QCOMPARE(outboxA.sendWaiting(), 10);
        QCOMPARE(outboxB.sendWaiting(), 4);
        QCOMPARE(outboxA.waiting(), 0);
        QCOMPARE(outboxA.sendWaiting(), 0);

        const SchoolServerConfig a = Server.login(QStringLiteral("pupil_a"));
        // pupil_a sees only its own 10 rows although pupil_b's 4 are on the server too.
        QCOMPARE(AskAs(a, QStringLiteral("SELECT COUNT(*) FROM sumquill.answers")).toInt(), 10);
        QCOMPARE(AskAs(a, QStringLiteral("SELECT COUNT(*) FROM sumquill.answers "
                                         "WHERE pupil = 'pupil_b'"))
                     .toInt(),
                 0);
        QCOMPARE(AskAs(a, QStringLiteral("SELECT COUNT(*) FROM sumquill.class_members")),
                 QVariant(QStringLiteral("refused")));
        // An insert under another pupil's name, an update, a delete and a switch to the teacher's
        // role must each be refused for pupil_a.
        const char* const forbidden[] = {
            "INSERT INTO sumquill.answers (set_token, number, pupil, machine, set_started, shown, "
            "operation, level, question, answer, first_try_right, wrong_clicks, seconds) VALUES "
            "('x', 1, 'pupil_b', 'pc', now(), now(), 1, 1, '1 + 1 = ?', '2', true, 0, 1)",
            "UPDATE sumquill.answers SET first_try_right = true",
            "DELETE FROM sumquill.answers",
            "SET ROLE teacher_t",
        };
        for (const char* sql : forbidden)
            QCOMPARE(AskAs(a, QString::fromLatin1(sql)), QVariant(QStringLiteral("refused")));
        QCOMPARE(AskAs(Server.login(QStringLiteral("pupil_b")),
                       QStringLiteral("SELECT COUNT(*) FROM sumquill.answers"))
                     .toInt(),
                 4);
    }

    // The server goes away in the middle of a set and comes back: what was
    // answered meanwhile waits on the machine and then arrives, each answer
    // exactly once, also when an acknowledgement was lost on the way.
    void serverStoppedMidSet() {
        const QString path = Home.filePath(QStringLiteral("c.sqlite"));
        const SchoolServerConfig login = Server.login(QStringLiteral("pupil_c"));
        const QString set = NewToken();
        SqliteHistory history(path);
        // Reads the same local file the history writes; each nudge asks it to send what is
        // waiting.
        SchoolSync sync(path, login, QStringLiteral("pc-3"));
        QSignalSpy sent(&sync, &SchoolSync::sent);
        QSignalSpy problems(&sync, &SchoolSync::problem);
        for (int n = 1; n <= 3; ++n) {
            history.recordQuestion(Solved(set, n, true));
            sync.nudge();
        }
        // Sending happens asynchronously, so the count is polled for up to 10 s.
        QTRY_COMPARE_WITH_TIMEOUT(
            AskAs(login, QStringLiteral("SELECT COUNT(*) FROM sumquill.answers")).toInt(), 3,
            10000);

        Server.stop();
        for (int n = 4; n <= 10; ++n) {
            // Question 6 is the one wrong at first try in this set.
            history.recordQuestion(Solved(set, n, n != 6));
            sync.nudge();
        }
        // Waits until the sync has reported at least one problem while the server is down.
        QTRY_VERIFY_WITH_TIMEOUT(!problems.isEmpty(), 10000);
        QString why;
        QVERIFY2(Server.launch(&why), qPrintable(why));
        // Sent again on the retry timer, without a further answer.
        QTRY_COMPARE_WITH_TIMEOUT(
            AskAs(login, QStringLiteral("SELECT COUNT(*) FROM sumquill.answers")).toInt(), 10,
            20000);

        // The acknowledgements lost: everything goes again, nothing doubles.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                        QStringLiteral("forget"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            // Emptying school_sent makes all 10 answers count as waiting again.
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("DELETE FROM school_sent")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("forget"));
        SchoolOutbox again(path, login, QStringLiteral("pc-3"));
        // All 10 go again, yet the server still holds each answer once.
        QCOMPARE(again.sendWaiting(), 10);
        QCOMPARE(AskAs(login, QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT (set_token, "
                                             "number)) FROM sumquill.answers"))
                     .toInt(),
                 10);
        // Only question 6 was missed.
        QCOMPARE(AskAs(login, QStringLiteral("SELECT COUNT(*) FROM sumquill.answers WHERE "
                                             "NOT first_try_right"))
                     .toInt(),
                 1);
    }

    // The teacher reads the pupils of its classes, not the others.
    void teacherReadsItsClass() {
        SchoolClass teacher(Server.login(QStringLiteral("teacher_t")));
        QVERIFY(teacher.isTeacher());
        const QList<PupilFigures> pupils = teacher.pupils();
        QStringList names;
        for (const PupilFigures& p : pupils)
            names << p.pupil;
        // Only the 3b pupils, in this order; pupil_c of 4a is left out.
        QCOMPARE(names, (QStringList{QStringLiteral("pupil_a"), QStringLiteral("pupil_b")}));
        QCOMPARE(pupils[0].questions, 10);
        QCOMPARE(pupils[0].firstTryRight, 7);
        QCOMPARE(pupils[0].machines, QStringLiteral("pc-1"));
        QCOMPARE(pupils[1].questions, 4);
        QCOMPARE(AskAs(Server.login(QStringLiteral("teacher_t")),
                       QStringLiteral("SELECT COUNT(*) FROM sumquill.answers WHERE "
                                      "pupil = 'pupil_c'"))
                     .toInt(),
                 0);
        // Three facts: pupil_a's misses at 3, 6 and 9 times 7.
        const QList<MissedFact> missed = teacher.mostMissed(10);
        QCOMPARE(missed.size(), 3);
        const QList<ClassDay> days = teacher.lastDays(QDate::currentDate(), 7);
        int questions = 0;
        for (const ClassDay& day : days)
            questions += day.questions;
        // The 10 answers of pupil_a and the 4 of pupil_b, all shown within the last minute and so
        // within the 7 days ending today.
        QCOMPARE(questions, 14);

        const QString csv = Home.filePath(QStringLiteral("class.csv"));
        teacher.exportCsv(csv);
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QVERIFY(lines[0].startsWith("\xEF\xBB\xBFpupil,machine,"));
        // A header, one row per answer of the class (10 + 4), and the empty piece that split
        // leaves after the final newline.
        QCOMPARE(lines.size(), 1 + 14 + 1);
        QVERIFY(lines[1].startsWith("pupil_a,pc-1,"));

        SchoolClass pupil(Server.login(QStringLiteral("pupil_a")));
        QVERIFY(!pupil.isTeacher());
    }

    // The teacher's window shows both pupils of its class once read, without
    // the window waiting for the server, and exports the class.
    void classWindowShowsTheClass() {
        // Loading starts without blocking, so the window is not loaded right after construction.
        ClassWindow window(nullptr, Server.login(QStringLiteral("teacher_t")), {});
        QSignalSpy loaded(&window, &ClassWindow::loadFinished);
        QVERIFY(!window.loaded());
        window.show();
        QVERIFY(loaded.wait(10000));
        QTableWidget* pupils = window.pupilsTable();
        QCOMPARE(pupils->rowCount(), 2);
        QCOMPARE(pupils->item(0, 0)->text(), QStringLiteral("pupil_a"));
        // Column 4 holds the first-try rate: 7 of 10 gives "70 %".
        QCOMPARE(pupils->item(0, 4)->text(), QStringLiteral("70 %"));
        QCOMPARE(pupils->item(1, 0)->text(), QStringLiteral("pupil_b"));
        QCOMPARE(window.chartChoice()->count(), 3);
        QVERIFY(!window.chart()->series().isEmpty());
        // The chart still has series after switching to the third choice.
        window.chartChoice()->setCurrentIndex(2);
        QVERIFY(!window.chart()->series().isEmpty());

        QSignalSpy exported(&window, &ClassWindow::exportFinished);
        window.exportTo(Home.filePath(QStringLiteral("window.csv")));
        QVERIFY(exported.wait(10000));
        // exportFinished's first argument is true on success, and the status label then names the
        // file.
        QCOMPARE(exported.first().first().toBool(), true);
        QVERIFY(window.statusLabel()->text().contains(QStringLiteral("window.csv")));

        // A pupil's window also finishes loading, without being shown, but with an empty table and
        // export disabled.
        ClassWindow pupil(nullptr, Server.login(QStringLiteral("pupil_a")), {});
        QSignalSpy refused(&pupil, &ClassWindow::loadFinished);
        QVERIFY(refused.wait(10000));
        QCOMPARE(pupil.pupilsTable()->rowCount(), 0);
        QVERIFY(!pupil.exportButton()->isEnabled());
    }

    // Where the administrator names the server, and a password that would be
    // readable by every pupil there is refused.
    void serverFromSystemFile_data() {
        // Each row gives the text of the [School] section, the connection options expected from it
        // and whether the settings are refused.
        QTest::addColumn<QString>("school");
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("refused");
        QTest::newRow("none") << "" << "" << false;
        QTest::newRow("service") << "Service=school" << "service=school" << false;
        QTest::newRow("keywords") << "Connection=\"host=db.school.lan dbname=school\""
                                  << "host=db.school.lan dbname=school" << false;
        // A password in the connection string yields empty options and a problem text, and that
        // text must not repeat the password.
        QTest::newRow("password") << "Connection=\"host=db password=secret\"" << "" << true;
    }
    void serverFromSystemFile() {
        QFETCH(QString, school);
        QFETCH(QString, options);
        QFETCH(bool, refused);
        QTemporaryDir system;
        QVERIFY(QDir().mkpath(system.filePath(QStringLiteral("Tarnwick Software"))));
        QFile file(system.filePath(QStringLiteral(SUMQUILL_SETTINGS_FILE)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Interface]\nPlay Sounds=No\n\n[School]\n" + school.toUtf8() + "\n");
        file.close();
        // The settings file in the temporary folder is read as the system one, while the user's
        // configuration points at a folder under Home.
        qputenv("XDG_CONFIG_DIRS", system.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", Home.filePath(QStringLiteral("config")).toUtf8());
        QString problem;
        QCOMPARE(SchoolServerFromSystem(&problem).options, options);
        QCOMPARE(!problem.isEmpty(), refused);
        QVERIFY(!problem.contains(QStringLiteral("secret")));
    }

private:
    // Started once in initTestCase and shared by all slots; QtTest runs the slots in declaration
    // order, and teacherReadsItsClass counts answers sent in pupilsAreKeptApart.
    PostgresServer Server;
    // One temporary folder for the whole suite, so files written by one slot are still there for
    // the next.
    QTemporaryDir Home;
};

// Creates a full QApplication, as ClassWindow is a widget.
QTEST_MAIN(TestSchoolServer)
#include "test_school_server.moc"
