// The command line of the real program: --help and --version answer and exit
// without a display, anything unknown is refused with exit code 2.

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Each row runs the built executable with its arguments. It checks the exit code, and that
// standard output and standard error each contain every listed piece.
class TestCli : public QObject {
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
};

void TestCli::answers_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("inStdout");
    QTest::addColumn<QStringList>("inStderr");

    // The version line is matched with its newline, so nothing may follow on that line.
    const QStringList version{QStringLiteral("sumquill " SUMQUILL_EXPECTED_VERSION "\n")};
    const QStringList help{QStringLiteral("Usage:"), QStringLiteral("--help"),
                           QStringLiteral("--version"), QStringLiteral("arithmetic trainer"),
                           QStringLiteral("Tarnwick Software/Sumquill 1.10.ini")};
    const QStringList tryHelp{QStringLiteral("Try 'sumquill --help'")};

    // Short and long spellings give the same answers.
    QTest::newRow("--version") << QStringList{"--version"} << 0 << version << QStringList{};
    QTest::newRow("-v") << QStringList{"-v"} << 0 << version << QStringList{};
    QTest::newRow("--help") << QStringList{"--help"} << 0 << help << QStringList{};
    QTest::newRow("-h") << QStringList{"-h"} << 0 << help << QStringList{};
    // With both options, help's pieces must appear; whether the version line is also printed is
    // not checked.
    QTest::newRow("--help beside --version")
        << QStringList{"--help", "--version"} << 0 << help << QStringList{};
    // A session manager restarts Qt programs with Qt's own options.
    QTest::newRow("Qt's options are accepted")
        << QStringList{"-style", "fusion", "-session", "1a2b", "--version"} << 0 << version
        << QStringList{};
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << QStringList{}
                                    << (QStringList{"Unknown option 'frobnicate'"} + tryHelp);
    // Refused even after --version: since a failing run must leave standard output empty, the
    // version is not printed first.
    QTest::newRow("unknown option beside --version")
        << QStringList{"--version", "--colour=red"} << 2 << QStringList{}
        << (QStringList{"Unknown option 'colour'"} + tryHelp);
    // -style with nothing after it.
    QTest::newRow("missing value") << QStringList{"-style"} << 2 << QStringList{}
                                   << (QStringList{"Missing value after '-style'"} + tryHelp);
    // Positional arguments are refused like unknown options.
    QTest::newRow("a file name") << QStringList{"english.lng"} << 2 << QStringList{}
                                 << (QStringList{"unexpected argument 'english.lng'"} + tryHelp);
}

void TestCli::answers() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, inStdout);
    QFETCH(QStringList, inStderr);

    // No display at all, and the X11 platform forced: a program that tried to
    // open a window here would abort instead of answering.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Starts from the real environment, then removes every display and points HOME and
    // XDG_CONFIG_HOME into the temporary folder. The last check can then tell whether a settings
    // folder was created.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(SUMQUILL_EXECUTABLE), arguments);
    // A program that hangs fails here after 20 s rather than blocking the suite.
    QVERIFY(program.waitForFinished(20000));
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());

    // NormalExit rules out the abort that trying to open a window without a display would cause.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    // Only containment is checked, and the whole stream is printed on failure.
    for (const QString& text : inStdout)
        QVERIFY2(out.contains(text), qPrintable(out));
    for (const QString& text : inStderr)
        QVERIFY2(err.contains(text), qPrintable(err));
    // Answers go to standard output, complaints to standard error, never both.
    if (exitCode == 0)
        QVERIFY2(err.isEmpty(), qPrintable(err));
    else
        QVERIFY2(out.isEmpty(), qPrintable(out));
    // Nothing is written on the way.
    QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("/config")));
}

// The test itself needs no window system.
QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
