#include "Counter.h"
#include "Error.h"
#include "SettingsStore.h"
#include "SettingsTable.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// The store under abuse from other processes: this binary runs itself as the
// other copies of the program, with one of the helper commands below.
namespace {

constexpr char kTouch[] = "--helper-touch";          // open, read, write; print each outcome
constexpr char kCount[] = "--helper-count";          // N counter updates
constexpr char kWriteForever[] = "--helper-write";   // updates and writes until killed
constexpr char kHoldQtLock[] = "--helper-hold-lock"; // holds the file's QLockFile until killed

// A write normally takes milliseconds; a stale lock made it 30 seconds.
constexpr qint64 kSlowWriteMs = 1000;

QString SettingsFolder() {
    return QFileInfo(SettingsFilePath()).absolutePath();
}

QStringList FolderEntries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDir::Name);
}

void WriteFile(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

QString Outcome(const std::function<void()>& call) {
    try {
        call();
    } catch (const SumquillError& error) {
        return error.message();
    }
    return QStringLiteral("ok");
}

void PrintLine(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

int Touch() {
    PrintLine(QStringLiteral("open: ") + Outcome([] { OpenSettingsStore(); }));
    SettingsStore store(SettingsFilePath());
    PrintLine(QStringLiteral("read: ") + Outcome([&] { ReadSetting(store, "Stats", "Correct"); }));
    PrintLine(QStringLiteral("write: ") +
              Outcome([&] { WriteSetting(store, "Stats", "Correct", "7"); }));
    return 0;
}

int Count(int times) {
    auto store = OpenSettingsStore();
    for (int i = 0; i < times; ++i)
        UpdateCounter(*store, Setting::CorrectCount);
    return 0;
}

int WriteForever() {
    auto store = OpenSettingsStore();
    for (int i = 0;; ++i) {
        UpdateCounter(*store, Setting::CorrectCount);
        WriteSetting(*store, "Interface", "Caption", QStringLiteral("written %1 times").arg(i));
        PrintLine(QStringLiteral("."));
    }
}

int HoldQtLock() {
    QLockFile lock(SettingsFilePath() + ".lock");
    if (!lock.lock())
        return 1;
    PrintLine(QStringLiteral("held"));
    QThread::sleep(600);
    return 0;
}

int RunHelper(const QByteArray& command, char** argv) {
    if (command == kTouch)
        return Touch();
    if (command == kCount)
        return Count(QByteArray(argv[2]).toInt());
    if (command == kWriteForever)
        return WriteForever();
    if (command == kHoldQtLock)
        return HoldQtLock();
    return 2;
}

bool IsHelper(int argc, char** argv) {
    if (argc < 2)
        return false;
    const QByteArray command(argv[1]);
    return command == kTouch || command == kCount || command == kWriteForever ||
           command == kHoldQtLock;
}

// Another running copy of the program, as far as the store can tell.
class Copy {
public:
    explicit Copy(const QStringList& arguments) {
        process_.start(QCoreApplication::applicationFilePath(), arguments);
    }
    ~Copy() {
        if (process_.state() != QProcess::NotRunning)
            kill();
    }
    QProcess& process() { return process_; }
    void kill() {
        ::kill(pid_t(process_.processId()), SIGKILL);
        process_.waitForFinished(10000);
    }

private:
    QProcess process_;
};

// Files and links the settings file could be, made in the test's own folder.
// Never a system device: a device made with mknod takes the numbers of the null
// device, which reads as nothing and swallows writes, so even a store that
// wrongly opened it could do no harm.
bool MakeNode(const QString& kind, const QString& path, QString& skip) {
    const QByteArray name = QFile::encodeName(path);
    if (kind == "FIFO (named pipe)")
        return ::mkfifo(name.constData(), 0600) == 0;
    if (kind == "character device") {
        if (::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0)
            return true;
        skip =
            QStringLiteral("mknod is not allowed here: ") + QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    if (kind == "socket") {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(name.size()) >= sizeof address.sun_path) {
            skip = QStringLiteral("the temporary path is too long for a socket");
            return false;
        }
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd); // the socket file stays
        return bound;
    }
    return false;
}

struct NodeState {
    ino_t inode = 0;
    mode_t mode = 0;
    dev_t rdev = 0;
    bool operator==(const NodeState&) const = default;
};

NodeState StateOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {info.st_ino, info.st_mode, info.st_rdev};
}

QString ExpectedMessage(const QString& path, const QString& node, const QString& kind) {
    if (path == node)
        return QStringLiteral("The settings file \"%1\" is a %2, not a regular file")
            .arg(path, kind);
    return QStringLiteral(
               "The settings file \"%1\" leads to \"%2\", which is a %3, not a regular file")
        .arg(path, node, kind);
}

} // namespace

class StoreReliabilityTest : public QObject {
    Q_OBJECT

private slots:
    void specialFileIsReportedAndLeftAlone_data();
    void specialFileIsReportedAndLeftAlone();
    void leftoversOfAKilledWriterAreCleared_data();
    void leftoversOfAKilledWriterAreCleared();
    void liveLockIsLeftAlone();
    void twoCopiesLoseNoCount();
    void killedWritersLeaveNothingBehind();
    void stoppedCopyNeverPutsAnOlderFileBack();
};

void StoreReliabilityTest::specialFileIsReportedAndLeftAlone_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("throughLink");
    for (const char* kind : {"FIFO (named pipe)", "character device", "socket"}) {
        QTest::addRow("%s", kind) << kind << false;
        QTest::addRow("link to a %s", kind) << kind << true;
    }
}

// Reported at once with a message that names it; never waited on, never written,
// never replaced. Run in another process, so that a store that waits hangs that.
void StoreReliabilityTest::specialFileIsReportedAndLeftAlone() {
    QFETCH(QString, kind);
    QFETCH(bool, throughLink);
    TestEnvironment env;
    const QString path = SettingsFilePath();
    QVERIFY(QDir().mkpath(SettingsFolder()));
    const QString node = throughLink ? env.path("elsewhere/node") : path;
    QVERIFY(QDir().mkpath(QFileInfo(node).absolutePath()));
    QString skip;
    if (!MakeNode(kind, node, skip)) {
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        QFAIL(qPrintable(QStringLiteral("could not make the ") + kind));
    }
    if (throughLink)
        QVERIFY(QFile::link(node, path));
    const NodeState before = StateOf(node);

    QElapsedTimer timer;
    timer.start();
    Copy copy({QString::fromLatin1(kTouch)});
    const bool finished = copy.process().waitForFinished(15000);
    const QString output = QString::fromLocal8Bit(copy.process().readAllStandardOutput());
    QVERIFY2(finished, qPrintable("the store waited on the " + kind + "; it said: " + output));
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));

    QVERIFY2(StateOf(node) == before, qPrintable("the " + kind + " was replaced or changed"));
    const QString message = ExpectedMessage(path, node, kind);
    QCOMPARE(output.split('\n', Qt::SkipEmptyParts),
             QStringList({"open: " + message, "read: " + message, "write: " + message}));
    if (throughLink)
        QCOMPARE(QFileInfo(path).symLinkTarget(), node);
    QCOMPARE(FolderEntries(SettingsFolder()), QStringList{QFileInfo(path).fileName()});
    if (throughLink)
        QCOMPARE(FolderEntries(QFileInfo(node).absolutePath()), QStringList{"node"});
}

void StoreReliabilityTest::leftoversOfAKilledWriterAreCleared_data() {
    QTest::addColumn<QByteArray>("lockContents");
    // Killed between making its lock file and writing its process id into it:
    // Qt calls such a lock stale only when it is 30 seconds old.
    QTest::newRow("empty lock file") << QByteArray("");
    // Killed while holding the lock; Qt itself sees this one is stale.
    QTest::newRow("lock of a process that is gone") << QByteArray("999999999\nsumquill\n\n");
}

// What a writer killed in mid-save leaves is cleared when the store opens, and
// the next write is as quick as ever. Files that merely look alike stay, even
// one named like a temporary copy when it is older than the killed writer.
void StoreReliabilityTest::leftoversOfAKilledWriterAreCleared() {
    QFETCH(QByteArray, lockContents);
    TestEnvironment env;
    const QString path = SettingsFilePath();
    const QStringList kept = {"Sumquill 1.10.ini.OldOne", "Sumquill 1.10.ini.a-b_cd",
                              "Sumquill 1.10.ini.backup", "Sumquill 1.10.ini.lock.txt",
                              "Sumquill 1.10.ini.old",    "notes.txt"};
    for (const QString& name : kept) {
        WriteFile(SettingsFolder() + '/' + name, "mine");
        QFile file(SettingsFolder() + '/' + name);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-1),
                                 QFileDevice::FileModificationTime));
    }
    WriteFile(path, "[Stats]\nCorrect=41\n");
    WriteFile(path + ".lock", lockContents);
    WriteFile(path + ".a1B2c3", "[Stats]\nCorr");
    WriteFile(path + ".QwErTy", "");

    QStringList left = QStringList(kept) << "Sumquill 1.10.ini";
    left.sort();

    auto store = OpenSettingsStore();
    QCOMPARE(FolderEntries(SettingsFolder()), left);
    QElapsedTimer timer;
    timer.start();
    UpdateCounter(*store, Setting::CorrectCount);
    QVERIFY2(timer.elapsed() < kSlowWriteMs, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(ReadSetting(*store, "Stats", "Correct"), QStringLiteral("42"));
    QCOMPARE(FolderEntries(SettingsFolder()), left);
}

// A copy that is alive and writing keeps its lock.
void StoreReliabilityTest::liveLockIsLeftAlone() {
    TestEnvironment env;
    QVERIFY(QDir().mkpath(SettingsFolder()));
    Copy holder({QString::fromLatin1(kHoldQtLock)});
    QVERIFY(holder.process().waitForReadyRead(10000));
    QCOMPARE(holder.process().readAllStandardOutput(), QByteArray("held\n"));
    auto store = OpenSettingsStore();
    QVERIFY(QFileInfo::exists(SettingsFilePath() + ".lock"));
    holder.kill();
    // Gone now, and Qt knows it from the process id in the file.
    QElapsedTimer timer;
    timer.start();
    WriteSetting(*store, "Stats", "Correct", "1");
    QVERIFY2(timer.elapsed() < kSlowWriteMs, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(FolderEntries(SettingsFolder()), QStringList{"Sumquill 1.10.ini"});
}

void StoreReliabilityTest::twoCopiesLoseNoCount() {
    constexpr int kEach = 500;
    TestEnvironment env;
    WriteFile(SettingsFilePath(), "[Stats]\nCorrect=0\n");
    Copy first({QString::fromLatin1(kCount), QString::number(kEach)});
    Copy second({QString::fromLatin1(kCount), QString::number(kEach)});
    for (Copy* copy : {&first, &second}) {
        QVERIFY2(copy->process().waitForFinished(300000), "a copy did not finish");
        QCOMPARE(copy->process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(copy->process().exitCode(), 0);
    }
    SettingsStore store(SettingsFilePath());
    const int counted = ReadSetting(store, "Stats", "Correct").toInt();
    qInfo("2 copies x %d updates: %d counted, %d lost", kEach, counted, 2 * kEach - counted);
    QCOMPARE(counted, 2 * kEach);
}

// Copies killed with SIGKILL at random moments while they write: the file
// always parses, the counter never goes down, nothing is left beside the file
// and the next write is as quick as ever.
void StoreReliabilityTest::killedWritersLeaveNothingBehind() {
    constexpr int kKills = 100;
    TestEnvironment env;
    auto store = OpenSettingsStore();
    WriteSetting(*store, "Stats", "Correct", "0");
    const QString fileName = QFileInfo(SettingsFilePath()).fileName();
    qint64 longestWrite = 0;
    qint64 lastCount = 0;
    int leftLock = 0;
    int leftTemporary = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        Copy copy({QString::fromLatin1(kWriteForever)});
        QVERIFY2(copy.process().waitForReadyRead(20000), "the copy did not start writing");
        QThread::usleep(QRandomGenerator::global()->bounded(20000));
        copy.kill();

        const QStringList left = FolderEntries(SettingsFolder());
        leftLock += left.contains(fileName + ".lock");
        leftTemporary += int(left.size()) - 1 - left.contains(fileName + ".lock");

        QElapsedTimer timer;
        timer.start();
        WriteSetting(*store, "Interface", "Probe", QString::number(kill));
        longestWrite = std::max(longestWrite, timer.elapsed());

        QCOMPARE(FolderEntries(SettingsFolder()), QStringList{fileName});
        bool parses = false;
        const qint64 count = ReadSetting(*store, "Stats", "Correct").toLongLong(&parses);
        QVERIFY(parses);
        QVERIFY2(count >= lastCount,
                 qPrintable(QStringLiteral("%1 after %2").arg(count).arg(lastCount)));
        lastCount = count;
        QVERIFY(ReadSetting(*store, "Interface", "Caption").startsWith("written "));
    }
    qInfo("%d kills survived; they left %d lock files and %d temporary files; counter at %lld; "
          "longest next write %lld ms",
          kKills, leftLock, leftTemporary, lastCount, longestWrite);
    QVERIFY2(longestWrite < kSlowWriteMs, qPrintable(QString::number(longestWrite)));
}

namespace {

// True when another process holds the store's lock on the settings folder.
bool LockIsHeldByAnother(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // lets go at once of a lock it took
    return held;
}

} // namespace

// A copy stopped (SIGSTOP) while it holds the lock in the middle of its
// counter updates, clicks counted here meanwhile, then the copy let go on
// (SIGCONT): every click of both is counted; the stopped copy never puts its
// older file back. Only the first click here waits the lock's full time.
void StoreReliabilityTest::stoppedCopyNeverPutsAnOlderFileBack() {
    constexpr int kRounds = 3;
    constexpr int kCopyUpdates = 300;
    constexpr int kClicksWhileStopped = 4;
    TestEnvironment env;
    WriteFile(SettingsFilePath(), "[Stats]\nCorrect=0\n");
    auto store = OpenSettingsStore();
    qint64 expected = 0;
    for (int round = 0; round < kRounds; ++round) {
        Copy copy({QString::fromLatin1(kCount), QString::number(kCopyUpdates)});
        const pid_t pid = pid_t(copy.process().processId());
        QVERIFY(copy.process().waitForStarted(10000));
        // Stopped at a random moment until it is stopped holding the lock.
        bool holding = false;
        for (int attempt = 0; attempt < 2000 && !holding; ++attempt) {
            QThread::usleep(QRandomGenerator::global()->bounded(3000));
            ::kill(pid, SIGSTOP);
            siginfo_t info{};
            ::waitid(P_PID, id_t(pid), &info, WSTOPPED | WEXITED | WNOWAIT);
            QVERIFY2(info.si_code != CLD_EXITED, "the copy finished before it was stopped");
            holding = LockIsHeldByAnother(SettingsFolder());
            if (!holding)
                ::kill(pid, SIGCONT);
        }
        QVERIFY2(holding, "the copy was never stopped while it held the lock");

        QList<qint64> clickMs;
        for (int click = 0; click < kClicksWhileStopped; ++click) {
            QElapsedTimer timer;
            timer.start();
            UpdateCounter(*store, Setting::CorrectCount);
            clickMs << timer.elapsed();
        }
        ::kill(pid, SIGCONT);
        QVERIFY2(copy.process().waitForFinished(120000), "the copy did not finish");
        QCOMPARE(copy.process().exitCode(), 0);
        expected += kCopyUpdates + kClicksWhileStopped;
        const qint64 counted = ReadSetting(*store, "Stats", "Correct").toLongLong();
        QStringList took;
        for (qint64 ms : clickMs)
            took << QString::number(ms);
        qInfo("round %d: %lld of %lld counted; clicks while the copy was stopped took %s ms", round,
              counted, expected, qPrintable(took.join(QStringLiteral(", "))));
        QCOMPARE(counted, expected);
        // Only the first click of a run waits the whole time for a stopped copy.
        for (int click = 1; click < clickMs.size(); ++click)
            QVERIFY2(clickMs[click] < kSlowWriteMs, qPrintable(QString::number(clickMs[click])));
    }
    QCOMPARE(FolderEntries(SettingsFolder()), QStringList{"Sumquill 1.10.ini"});
}

int main(int argc, char** argv) {
    if (IsHelper(argc, argv)) {
        QCoreApplication app(argc, argv);
        return RunHelper(QByteArray(argv[1]), argv);
    }
    QCoreApplication app(argc, argv);
    StoreReliabilityTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_store_reliability.moc"
