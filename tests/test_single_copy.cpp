#include "SingleCopy.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <cstdio>
#include <future>
#include <sys/stat.h>

// The lock between copies of the program: which copy runs, which one asks it to
// come to the front, and that nothing a copy leaves behind blocks the next.

namespace {

using namespace std::chrono_literals;

// A later copy's claim, made in a thread of its own: it waits for the answer,
// which the first copy gives from this thread's event loop.
std::future<bool> ClaimElsewhere(const QString& settingsFile, const QByteArray& token = {}) {
    return std::async(std::launch::async, [settingsFile, token] {
        SingleCopy later(settingsFile);
        return later.claim(token);
    });
}

// Spins the event loop until the claim is decided; the claim's own bound is 10 s.
bool Decided(std::future<bool>& claim) {
    return QTest::qWaitFor([&claim] { return claim.wait_for(0s) == std::future_status::ready; },
                           20000);
}

// The copy started next claims the settings file, and a later start is shown
// its window instead of running.
void ClaimsAndServesTheNextStart(const QString& settingsFile) {
    SingleCopy next(settingsFile);
    QVERIFY(next.claim({}));
    bool shown = false;
    next.serve([&shown](const QByteArray&) { shown = true; });
    auto later = ClaimElsewhere(settingsFile);
    QVERIFY(Decided(later));
    QCOMPARE(later.get(), false);
    QTRY_VERIFY(shown);
}

} // namespace

class SingleCopyTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        root = std::make_unique<QTemporaryDir>();
        QVERIFY(root->isValid());
        runtime = root->filePath("runtime");
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(
            QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        settingsFile = root->filePath("config/Tarnwick Software/Sumquill 1.10.ini");
    }
    void cleanup() { root.reset(); }

    void laterCopyShowsTheFirst_data();
    void laterCopyShowsTheFirst();
    void otherSettingsFilesRunSideBySide();
    void killedCopyBlocksNoStart();
    void programsItStartsDoNotKeepTheLock();
    void strangerRequestsAreIgnored();

private:
    std::unique_ptr<QTemporaryDir> root;
    QString runtime;
    QString settingsFile;
};

void SingleCopyTest::laterCopyShowsTheFirst_data() {
    QTest::addColumn<bool>("runtimeFolder");
    QTest::addColumn<QString>("firstFolder");
    QTest::addColumn<QString>("laterFolder");
    const QString settings = "config/Tarnwick Software";
    QTest::newRow("in the runtime folder") << true << settings << settings;
    // Without a runtime folder the socket sits beside the settings, whose path may
    // be far longer than a socket address holds.
    QTest::newRow("beside the settings") << false << settings << settings;
    const QString deep = QString("deep/").repeated(40) + "Tarnwick";
    QTest::newRow("beside deep settings") << false << deep << deep;
    // Named another way, the same file is still the same.
    QTest::newRow("through a link") << true << settings << "link/Tarnwick Software";
}

void SingleCopyTest::laterCopyShowsTheFirst() {
    QFETCH(bool, runtimeFolder);
    QFETCH(QString, firstFolder);
    QFETCH(QString, laterFolder);
    if (!runtimeFolder)
        qunsetenv("XDG_RUNTIME_DIR");
    QVERIFY(QDir().mkpath(root->filePath("config")));
    QVERIFY(QFile::link(root->filePath("config"), root->filePath("link")));
    SingleCopy first(root->filePath(firstFolder + "/Sumquill 1.10.ini"));
    QVERIFY(first.claim({}));
    QByteArrayList shown;
    first.serve([&shown](const QByteArray& token) { shown << token; });

    const QString asked = root->filePath(laterFolder + "/Sumquill 1.10.ini");
    for (const QByteArray token : {"launch-1_TIME42", ""}) {
        auto later = ClaimElsewhere(asked, token);
        QVERIFY(Decided(later));
        QCOMPARE(later.get(), false);
        QTRY_COMPARE(shown.size(), token.isEmpty() ? 2 : 1);
        QCOMPARE(shown.last(), token);
    }
}

void SingleCopyTest::otherSettingsFilesRunSideBySide() {
    SingleCopy first(settingsFile);
    QVERIFY(first.claim({}));
    auto other = ClaimElsewhere(root->filePath("other/Tarnwick Software/Sumquill 1.10.ini"));
    QVERIFY(Decided(other));
    QCOMPARE(other.get(), true);
}

// A copy killed outright leaves its socket behind and had no time to let go.
void SingleCopyTest::killedCopyBlocksNoStart() {
    QProcess copy;
    copy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    copy.start(QCoreApplication::applicationFilePath(), {"--hold", settingsFile});
    QVERIFY(copy.waitForReadyRead(20000));
    QCOMPARE(copy.readAll(), QByteArray("held\n"));
    copy.kill();
    QVERIFY(copy.waitForFinished());

    ClaimsAndServesTheNextStart(settingsFile);
}

// A browser opened from the program may outlive it; the lock must not.
void SingleCopyTest::programsItStartsDoNotKeepTheLock() {
    QProcess browser;
    {
        SingleCopy first(settingsFile);
        QVERIFY(first.claim({}));
        browser.start("sleep", {"30"});
        QVERIFY(browser.waitForStarted());
    }
    ClaimsAndServesTheNextStart(settingsFile);
    browser.kill();
    browser.waitForFinished();
}

// Junk on the socket shows nothing, and the copy goes on answering.
void SingleCopyTest::strangerRequestsAreIgnored() {
    SingleCopy first(settingsFile);
    QVERIFY(first.claim({}));
    int shown = 0;
    first.serve([&shown](const QByteArray&) { ++shown; });
    const QDir folder(runtime);
    const QStringList sockets = folder.entryList({"*.socket"}, QDir::System);
    QCOMPARE(sockets.size(), 1);
    QProcess stranger;
    stranger.start("/usr/bin/python3", {"-c",
                                        "import socket,sys\n"
                                        "s = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)\n"
                                        "s.connect(sys.argv[1])\n"
                                        "s.send(b'raise the flag')\n"
                                        "print(repr(s.recv(16)))\n",
                                        folder.filePath(sockets.first())});
    QTRY_COMPARE_WITH_TIMEOUT(stranger.state(), QProcess::NotRunning, 20000);
    QCOMPARE(stranger.readAllStandardOutput(), QByteArray("b''\n"));
    auto later = ClaimElsewhere(settingsFile);
    QVERIFY(Decided(later));
    QCOMPARE(later.get(), false);
    QTRY_COMPARE(shown, 1);
}

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // The copy that killedCopyBlocksNoStart kills: it holds the lock and serves.
    if (argc == 3 && qstrcmp(argv[1], "--hold") == 0) {
        SingleCopy copy(QString::fromLocal8Bit(argv[2]));
        if (!copy.claim({}))
            return 1;
        copy.serve([](const QByteArray&) {});
        std::fputs("held\n", stdout);
        std::fflush(stdout);
        return app.exec();
    }
    SingleCopyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_single_copy.moc"
