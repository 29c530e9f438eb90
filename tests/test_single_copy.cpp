#include "SingleCopy.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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

// A later start in a process of its own: whether it runs, and what it said.
struct LaterStart {
    bool runs = false;
    QByteArray said;
};

LaterStart StartLater(const QString& settingsFile, const QByteArray& token = {}) {
    QProcess later;
    later.start(QCoreApplication::applicationFilePath(),
                {"--claim", settingsFile, QString::fromLatin1(token)});
    // Spins the event loop: the first copy answers from it.
    if (!QTest::qWaitFor([&later] { return later.state() == QProcess::NotRunning; }, 30000))
        qFatal("a later start did not end");
    return {later.readAllStandardOutput() == "runs\n", later.readAllStandardError()};
}

// Holds the lock and listens at the given names as another user would, and
// prints every request it is sent. With `listenAsOther` the names are made as
// this user and only the listening is done as the other, so that nothing but
// the peer's credentials tells it apart.
struct Squatter {
    QProcess process;
    bool start(uid_t uid, bool listenAsOther, const QString& lockPath, const QString& socketPath) {
        process.start(QCoreApplication::applicationFilePath(),
                      {"--squat", QString::number(uid), listenAsOther ? "listen" : "all", lockPath,
                       socketPath});
        return process.waitForReadyRead(20000) && process.readLine() == "held\n";
    }
    ~Squatter() {
        process.kill();
        process.waitForFinished();
    }
};

// The user no one logs in as, for a squatter; none when this test cannot
// change users.
std::optional<uid_t> OtherUser() {
    if (::geteuid() != 0)
        return std::nullopt;
    const passwd* nobody = ::getpwnam("nobody");
    return nobody && nobody->pw_uid != 0 ? std::optional<uid_t>(nobody->pw_uid) : std::nullopt;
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
    void floodOfIdleConnections();
    void foreignThingsAtTheNames_data();
    void foreignThingsAtTheNames();
    void runtimeFolderOpenToOthers();
    void listenerOfAnotherUserIsToldNothing();
    void firstStartWithoutRuntimeFolderIsFound();

private:
    // The lock's name in the runtime folder, learnt from a copy that came and went.
    QString lockName();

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

QString SingleCopyTest::lockName() {
    {
        SingleCopy probe(settingsFile);
        probe.claim({});
    }
    const QStringList locks = QDir(runtime).entryList({"sumquill-*.lock"}, QDir::Files);
    return locks.size() == 1 ? locks.first() : QString();
}

// Idle connections by the thousand, held open: the copy takes and drops them
// without its event loop noticing, and answers a later start all the same,
// during the flood and after it.
void SingleCopyTest::floodOfIdleConnections() {
    SingleCopy first(settingsFile);
    QVERIFY(first.claim({}));
    int shown = 0;
    first.serve([&shown](const QByteArray&) { ++shown; });
    const QStringList sockets = QDir(runtime).entryList({"*.socket"}, QDir::System);
    QCOMPARE(sockets.size(), 1);
    QProcess flood;
    flood.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    flood.start("/usr/bin/python3",
                {"-c",
                 "import socket,sys\n"
                 "held = []\n"
                 "for _ in range(1000):\n"
                 "    s = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)\n"
                 "    s.connect(sys.argv[1])\n"
                 "    held.append(s)\n"
                 "print(len(held), flush=True)\n"
                 "sys.stdin.read()\n",
                 QDir(runtime).filePath(sockets.first())});
    // The connections are made while this event loop runs.
    QVERIFY(QTest::qWaitFor([&flood] { return flood.canReadLine(); }, 60000));
    QCOMPARE(flood.readLine(), QByteArray("1000\n"));

    auto later = ClaimElsewhere(settingsFile, "during");
    QVERIFY(Decided(later));
    QCOMPARE(later.get(), false);
    QTRY_COMPARE(shown, 1);

    flood.closeWriteChannel();
    QVERIFY(flood.waitForFinished(20000));
    auto after = ClaimElsewhere(settingsFile);
    QVERIFY(Decided(after));
    QCOMPARE(after.get(), false);
    QTRY_COMPARE(shown, 2);
}

enum class Foreign { LinkAtLock, FolderAtLock, FifoAtLock, FolderAtSocket, FifoAtSocket };

// Nothing at the lock's or the socket's name but our own file and socket is
// used, followed or removed; each copy then runs on its own and says why.
void SingleCopyTest::foreignThingsAtTheNames_data() {
    QTest::addColumn<Foreign>("foreign");
    QTest::addColumn<QString>("said");
    QTest::newRow("link at the lock") << Foreign::LinkAtLock << "is a symbolic link";
    QTest::newRow("folder at the lock") << Foreign::FolderAtLock << "is a folder";
    QTest::newRow("FIFO at the lock") << Foreign::FifoAtLock << "is a FIFO";
    QTest::newRow("folder at the socket") << Foreign::FolderAtSocket << "is a folder";
    QTest::newRow("FIFO at the socket") << Foreign::FifoAtSocket << "is a FIFO";
}

void SingleCopyTest::foreignThingsAtTheNames() {
    QFETCH(Foreign, foreign);
    QFETCH(QString, said);
    const QString lock = lockName();
    QVERIFY(!lock.isEmpty());
    const QString lockPath = QDir(runtime).filePath(lock);
    const QString socketPath = lockPath.chopped(5) + ".socket";
    const QString target = root->filePath("target");
    QFile targetFile(target);
    QVERIFY(targetFile.open(QIODevice::WriteOnly));
    targetFile.write("untouched");
    targetFile.close();
    const QString at = foreign <= Foreign::FifoAtLock ? lockPath : socketPath;
    QFile::remove(at);
    switch (foreign) {
    case Foreign::LinkAtLock:
        QVERIFY(QFile::link(target, at));
        break;
    case Foreign::FolderAtLock:
    case Foreign::FolderAtSocket:
        QVERIFY(QDir().mkdir(at));
        break;
    case Foreign::FifoAtLock:
    case Foreign::FifoAtSocket:
        QCOMPARE(::mkfifo(QFile::encodeName(at).constData(), 0600), 0);
        break;
    }
    const QFileInfo before(at);

    SingleCopy first(settingsFile);
    QVERIFY(first.claim({}));
    first.serve([](const QByteArray&) { QFAIL("shown"); });
    const LaterStart later = StartLater(settingsFile);
    QVERIFY2(later.runs, later.said.constData());
    QVERIFY2(later.said.contains(said.toUtf8()), later.said.constData());
    QVERIFY2(later.said.contains(QFile::encodeName(at)), later.said.constData());

    const QFileInfo after(at);
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.isDir(), before.isDir());
    QCOMPARE(after.lastModified(), before.lastModified());
    QVERIFY(targetFile.open(QIODevice::ReadOnly));
    QCOMPARE(targetFile.readAll(), QByteArray("untouched"));
}

// A runtime folder anyone may write in is not used: another user's lock and
// socket there are never asked, and the copies find each other beside the
// settings instead. A read-only or missing runtime folder is passed over too.
void SingleCopyTest::runtimeFolderOpenToOthers() {
    const QString lock = lockName();
    QVERIFY(QFile::remove(QDir(runtime).filePath(lock)));
    const std::optional<uid_t> other = OtherUser();
    Squatter squatter;
    if (other) {
        QCOMPARE(::chmod(QFile::encodeName(root->path()).constData(), 0711), 0);
        QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), 01777), 0);
        QVERIFY(squatter.start(*other, false, QDir(runtime).filePath(lock),
                               QDir(runtime).filePath(lock.chopped(5) + ".socket")));
    } else {
        // Without another user to squat, the folder's mode is still refused.
        QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), 0755), 0);
    }
    SingleCopy first(settingsFile);
    QVERIFY(first.claim("first"));
    QByteArrayList shown;
    first.serve([&shown](const QByteArray& token) { shown << token; });
    const LaterStart later = StartLater(settingsFile, "launch-token");
    QVERIFY2(!later.runs, later.said.constData());
    QVERIFY2(later.said.contains("is open to other users"), later.said.constData());
    QTRY_COMPARE(shown, QByteArrayList{"launch-token"});
    if (other)
        QCOMPARE(squatter.process.readAllStandardOutput(), QByteArray());
    else
        QSKIP("not run as root: no squatter of another user was started");
}

// The lock and socket are made as this user and the listening is done by
// another: the token is not sent, and this copy runs on its own.
void SingleCopyTest::listenerOfAnotherUserIsToldNothing() {
    const std::optional<uid_t> other = OtherUser();
    if (!other)
        QSKIP("needs root, to listen as another user");
    const QString lock = lockName();
    QVERIFY(QFile::remove(QDir(runtime).filePath(lock)));
    Squatter squatter;
    QVERIFY(squatter.start(*other, true, QDir(runtime).filePath(lock),
                           QDir(runtime).filePath(lock.chopped(5) + ".socket")));
    const LaterStart later = StartLater(settingsFile, "launch-token");
    QVERIFY2(later.runs, later.said.constData());
    QVERIFY2(later.said.contains("answered by another user"), later.said.constData());
    QCOMPARE(squatter.process.readAllStandardOutput(), QByteArray());
}

// A copy started without a usable runtime folder keeps its lock beside the
// settings; a later start whose runtime folder serves still finds it there.
void SingleCopyTest::firstStartWithoutRuntimeFolderIsFound() {
    const QByteArrayList firstRuntimes{"", QFile::encodeName(root->filePath("not-yet"))};
    for (const QByteArray& firstRuntime : firstRuntimes) {
        qputenv("XDG_RUNTIME_DIR", firstRuntime);
        SingleCopy first(settingsFile);
        QVERIFY(first.claim({}));
        int shown = 0;
        first.serve([&shown](const QByteArray&) { ++shown; });
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        const LaterStart later = StartLater(settingsFile);
        QVERIFY2(!later.runs, later.said.constData());
        QTRY_COMPARE(shown, 1);
    }
}

// Stands in for another user's program at the lock's and socket's names.
int Squat(uid_t uid, bool listenOnly, const char* lockPath, const char* socketPath) {
    const auto becomeOther = [uid] {
        return ::setgroups(0, nullptr) == 0 && ::setresgid(uid, uid, uid) == 0 &&
               ::setresuid(uid, uid, uid) == 0;
    };
    if (!listenOnly && !becomeOther())
        return 2;
    const int lock = ::open(lockPath, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    const int listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath, sizeof address.sun_path - 1);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0 || listener < 0 ||
        ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return 3;
    if (listenOnly && !becomeOther())
        return 2;
    if (::listen(listener, 8) != 0)
        return 3;
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    for (;;) {
        const int connection = ::accept(listener, nullptr, nullptr);
        char request[4096];
        const ssize_t size = ::recv(connection, request, sizeof request, 0);
        if (size > 0)
            std::fwrite(request, 1, size_t(size), stdout);
        std::fflush(stdout);
        ::send(connection, "ok", 2, MSG_NOSIGNAL);
        ::close(connection);
    }
}

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // A later start, for the tests that read what it says.
    if (argc == 4 && qstrcmp(argv[1], "--claim") == 0) {
        SingleCopy copy(QString::fromLocal8Bit(argv[2]));
        std::fputs(copy.claim(argv[3]) ? "runs\n" : "ends\n", stdout);
        return 0;
    }
    if (argc == 6 && qstrcmp(argv[1], "--squat") == 0)
        return Squat(uid_t(std::strtoul(argv[2], nullptr, 10)), qstrcmp(argv[3], "listen") == 0,
                     argv[4], argv[5]);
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
