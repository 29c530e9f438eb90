#include "SingleCopy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Long enough for a running copy that is itself still starting on a busy
// machine (it answers once its window is up), short enough that a copy stopped
// in a debugger does not keep the next one from starting for long.
constexpr auto kAnswerWait = 10s;
constexpr auto kRetryPause = 10ms;
constexpr char kShowRequest[] = "show\n";
constexpr char kShowAnswer[] = "ok";
// Far more than any activation token needs.
constexpr size_t kMaxRequest = 4096;
// A later copy sends its request right after it connects, so a connection
// still silent after this long is not one of ours, and at most this many are
// kept waiting: the oldest goes when another comes.
constexpr auto kIdleLimit = 2s;
constexpr size_t kMaxWaiting = 16;
// Requests read but not yet answered by a window that is busy (or stopped).
constexpr int kMaxHandedOver = 16;
constexpr int kAcceptPerRound = 64;
// When the process is out of descriptors, accepting is tried again after this.
constexpr auto kAcceptPause = 100ms;

void Say(const QString& what) {
    std::fprintf(stderr, "Sumquill: %s\n", qPrintable(what));
}

QString RunsAlone() {
    return QStringLiteral("this copy runs on its own, and a later start will not find it.");
}

QString Describe(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The file every copy for this settings file agrees on, however its path is
// spelt: links followed as far as the path exists yet (the first start makes
// the folder only later).
QString CanonicalSettingsPath(const QString& settingsFile) {
    QString existing = QFileInfo(settingsFile).absoluteFilePath();
    QString rest;
    while (!QFileInfo::exists(existing) && existing != u'/') {
        const QFileInfo part(existing);
        rest = u'/' + part.fileName() + rest;
        existing = part.absolutePath();
    }
    return QFileInfo(existing).canonicalFilePath() + rest;
}

// Why the runtime folder cannot hold the lock, empty when it can: it must be a
// folder of this user's that no one else can enter (another user could
// otherwise take the names first and be sent the activation token), and one
// this user can write. Checked on the open folder, which is then the one used.
QString RuntimeFolderFault(int folder) {
    struct stat info {};
    if (::fstat(folder, &info) != 0)
        return Describe(errno);
    if (info.st_uid != ::getuid())
        return QStringLiteral("belongs to another user");
    if ((info.st_mode & 077) != 0)
        return QStringLiteral("is open to other users (mode %1)")
            .arg(info.st_mode & 07777, 4, 8, QChar(u'0'));
    struct statvfs volume {};
    if ((info.st_mode & S_IWUSR) == 0 ||
        (::fstatvfs(folder, &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0))
        return QStringLiteral("is read-only");
    return {};
}

// What a name stands for, when it is not what we expected there.
QString Kind(mode_t mode) {
    switch (mode & S_IFMT) {
    case S_IFLNK:
        return QStringLiteral("a symbolic link");
    case S_IFDIR:
        return QStringLiteral("a folder");
    case S_IFIFO:
        return QStringLiteral("a FIFO");
    case S_IFCHR:
    case S_IFBLK:
        return QStringLiteral("a device");
    case S_IFSOCK:
        return QStringLiteral("a socket");
    case S_IFREG:
        return QStringLiteral("a file");
    default:
        return QStringLiteral("something else");
    }
}

// A socket's path must fit in sun_path's 108 bytes; a deeper settings folder is
// reached through this process's open descriptor of it instead.
bool SocketAddress(const QByteArray& folder, int folderFd, const QByteArray& name,
                   sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    QByteArray path = folder + '/' + name;
    if (size_t(path.size()) >= sizeof address.sun_path)
        path = "/proc/self/fd/" + QByteArray::number(folderFd) + '/' + name;
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

int Remaining(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return int(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool FromThisUser(int connection) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::getuid();
}

enum class Asked { Shown, NoAnswer, Stranger };

// Asks the copy that listens at `address` to come to the front. The token goes
// only to a listener of this user's.
Asked AskToShow(const sockaddr_un& address, const QByteArray& token, Clock::time_point deadline) {
    // Non-blocking: a copy that has stopped serving never holds this one up.
    const Descriptor socket(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.get() < 0)
        return Asked::NoAnswer;
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return Asked::NoAnswer; // not listening yet, gone, or its queue is full
    // For a listening socket the kernel gives who called listen().
    if (!FromThisUser(socket.get()))
        return Asked::Stranger;
    const QByteArray request = kShowRequest + token.left(kMaxRequest - sizeof kShowRequest);
    if (::send(socket.get(), request.constData(), size_t(request.size()), MSG_NOSIGNAL) < 0)
        return Asked::NoAnswer;
    pollfd answer{socket.get(), POLLIN, 0};
    int ready;
    do
        ready = ::poll(&answer, 1, Remaining(deadline));
    while (ready < 0 && errno == EINTR);
    char reply[sizeof kShowAnswer] = {};
    const bool shown =
        ready == 1 &&
        ::recv(socket.get(), reply, sizeof reply, 0) == ssize_t(sizeof kShowAnswer - 1) &&
        std::memcmp(reply, kShowAnswer, sizeof kShowAnswer - 1) == 0;
    return shown ? Asked::Shown : Asked::NoAnswer;
}

// A request read from a later copy, on its way to the event loop that shows the
// window; the connection closes when the request is answered or dropped.
class HandedOver {
public:
    HandedOver(int connection, std::atomic<int>& count) : connection_(connection), count_(count) {
        ++count_;
    }
    ~HandedOver() { --count_; }
    HandedOver(const HandedOver&) = delete;
    HandedOver& operator=(const HandedOver&) = delete;
    void answer() {
        ::send(connection_.get(), kShowAnswer, sizeof kShowAnswer - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }

private:
    Descriptor connection_;
    std::atomic<int>& count_;
};

} // namespace

SingleCopy::SingleCopy(const QString& settingsFile) {
    QString folder = QFileInfo(settingsFile).absolutePath();
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        const int runtimeFolder = ::open(runtime.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const QString fault = !runtime.startsWith('/') ? QStringLiteral("is not an absolute path")
                              : runtimeFolder < 0
                                  ? QStringLiteral("cannot be opened (%1)").arg(Describe(errno))
                                  : RuntimeFolderFault(runtimeFolder);
        if (fault.isEmpty()) {
            settingsFolder_ = folder;
            folder = QFile::decodeName(runtime);
            folder_ = runtimeFolder;
        } else {
            if (runtimeFolder >= 0)
                ::close(runtimeFolder);
            Say(QStringLiteral("the runtime folder %1 %2; the lock and socket are kept in %3.")
                    .arg(QFile::decodeName(runtime), fault, folder));
        }
    }
    if (folder_ < 0) {
        if (!QDir().mkpath(folder)) {
            Say(QStringLiteral("cannot make the folder %1; %2").arg(folder, RunsAlone()));
            return;
        }
        folder_ = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder_ < 0) {
            Say(QStringLiteral("cannot open the folder %1: %2; %3")
                    .arg(folder, Describe(errno), RunsAlone()));
            return;
        }
    }
    const QByteArray key = QCryptographicHash::hash(CanonicalSettingsPath(settingsFile).toUtf8(),
                                                    QCryptographicHash::Sha256)
                               .toHex()
                               .left(16);
    lockName_ = "sumquill-" + key + ".lock";
    socketName_ = "sumquill-" + key + ".socket";
    folderPath_ = QFile::encodeName(folder);
    const QString lockPath = QFile::decodeName(folderPath_ + '/' + lockName_);
    // Close-on-exec: a browser the program opens must not keep the lock after it.
    // Never through a link, and never blocking on a FIFO.
    lockFile_ = ::openat(folder_, lockName_.constData(),
                         O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    const int openError = errno;
    struct stat info {};
    if (lockFile_ >= 0
            ? ::fstat(lockFile_, &info) == 0
            : ::fstatat(folder_, lockName_.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISREG(info.st_mode) && info.st_uid == ::getuid())
            return;
        Say(QStringLiteral("%1 is %2, not a lock file of this user's; %3")
                .arg(lockPath,
                     S_ISREG(info.st_mode) ? QStringLiteral("another user's file")
                                           : Kind(info.st_mode),
                     RunsAlone()));
    } else {
        Say(QStringLiteral("cannot make the lock file %1: %2; %3")
                .arg(lockPath, Describe(openError), RunsAlone()));
    }
    if (lockFile_ >= 0)
        ::close(lockFile_);
    lockFile_ = -1;
}

// A copy started where the runtime folder could not serve (no XDG_RUNTIME_DIR
// in its environment, or the folder not yet there) holds its lock beside the
// settings file; a later start with a usable runtime folder finds it there.
void SingleCopy::lookBesideSettings() {
    const QByteArray path = QFile::encodeName(settingsFolder_);
    const int folder = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    const int lock = ::openat(folder, lockName_.constData(),
                              O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    if (lock >= 0 && ::fstat(lock, &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_uid == ::getuid() && ::flock(lock, LOCK_SH | LOCK_NB) != 0 &&
        errno == EWOULDBLOCK) {
        ::close(lockFile_);
        ::close(folder_);
        lockFile_ = lock;
        folder_ = folder;
        folderPath_ = path;
        return;
    }
    if (lock >= 0)
        ::close(lock); // lets the shared lock go, if it was had
    ::close(folder);
}

SingleCopy::~SingleCopy() {
    if (server_.joinable()) {
        const uint64_t one = 1;
        if (::write(stop_, &one, sizeof one) == ssize_t(sizeof one))
            server_.join();
        else
            server_.detach(); // cannot happen with an eventfd; never hang the exit on it
    }
    // Requests still on their way are dropped with their connections.
    receiver_.reset();
    if (stop_ >= 0)
        ::close(stop_);
    if (listener_ >= 0) {
        ::close(listener_);
        // Still under the lock: no later copy has bound a socket of its own there.
        ::unlinkat(folder_, socketName_.constData(), 0);
    }
    if (lockFile_ >= 0)
        ::close(lockFile_); // lets the lock go
    if (folder_ >= 0)
        ::close(folder_);
}

bool SingleCopy::claim(const QByteArray& activationToken) {
    if (lockFile_ < 0)
        return true;
    if (!settingsFolder_.isEmpty())
        lookBesideSettings();
    sockaddr_un address{};
    if (!SocketAddress(folderPath_, folder_, socketName_, address)) {
        Say(QStringLiteral("the folder %1 is too deep for a socket; %2")
                .arg(QFile::decodeName(folderPath_), RunsAlone()));
        return true;
    }
    const QString socketPath = QFile::decodeName(folderPath_ + '/' + socketName_);
    const auto deadline = Clock::now() + kAnswerWait;
    for (;;) {
        if (::flock(lockFile_, LOCK_EX | LOCK_NB) == 0) {
            listen();
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return true; // a file system without locks: run as before
        // The copy holding the lock may not listen yet, or may be ending: then
        // the lock is soon free, or its socket answers.
        struct stat info {};
        if (::fstatat(folder_, socketName_.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            (!S_ISSOCK(info.st_mode) || info.st_uid != ::getuid())) {
            Say(QStringLiteral("%1 is %2, not the socket of a copy of this user's; %3")
                    .arg(socketPath,
                         S_ISSOCK(info.st_mode) ? QStringLiteral("another user's socket")
                                                : Kind(info.st_mode),
                         RunsAlone()));
            return true;
        }
        switch (AskToShow(address, activationToken, deadline)) {
        case Asked::Shown:
            return false;
        case Asked::Stranger:
            Say(QStringLiteral("%1 is answered by another user, who is told nothing; %2")
                    .arg(socketPath, RunsAlone()));
            return true;
        case Asked::NoAnswer:
            break;
        }
        if (Clock::now() >= deadline) {
            Say(QStringLiteral("the copy already running did not answer within %1 s; this copy "
                               "runs as well.")
                    .arg(std::chrono::seconds(kAnswerWait).count()));
            return true;
        }
        ::usleep(std::chrono::microseconds(kRetryPause).count());
    }
}

// Listens at once, before any window: a copy started a moment later is then
// queued until this one serves, rather than turned away.
void SingleCopy::listen() {
    sockaddr_un address{};
    if (!SocketAddress(folderPath_, folder_, socketName_, address))
        return;
    const QString socketPath = QFile::decodeName(folderPath_ + '/' + socketName_);
    // A socket a killed copy left is in the way, and no live copy uses it: we
    // hold the lock. Anything else there is not ours to remove.
    struct stat info {};
    if (::fstatat(folder_, socketName_.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISSOCK(info.st_mode) || info.st_uid != ::getuid()) {
            Say(QStringLiteral("%1 is %2, not a socket of this user's; %3")
                    .arg(socketPath,
                         S_ISSOCK(info.st_mode) ? QStringLiteral("another user's socket")
                                                : Kind(info.st_mode),
                         RunsAlone()));
            return;
        }
        ::unlinkat(folder_, socketName_.constData(), 0);
    }
    listener_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0) {
        Say(QStringLiteral("cannot listen on %1: %2; %3")
                .arg(socketPath, Describe(errno), RunsAlone()));
        if (listener_ >= 0)
            ::close(listener_);
        listener_ = -1;
    }
}

void SingleCopy::serve(std::function<void(const QByteArray&)> show) {
    if (listener_ < 0)
        return;
    show_ = std::move(show);
    receiver_ = std::make_unique<QObject>();
    stop_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stop_ >= 0) {
        try {
            server_ = std::thread([this] { answerRequests(); });
            return;
        } catch (const std::system_error&) {
        }
    }
    Say(QStringLiteral("cannot serve later starts: %1; %2").arg(Describe(errno), RunsAlone()));
}

// The serving thread: takes every connection at once, keeps a few waiting for
// their request, and hands each request read to the window's event loop, which
// answers it. A flood of connections that say nothing is taken and dropped
// here, without the window noticing and without spinning.
void SingleCopy::answerRequests() {
    struct Waiting {
        int connection;
        Clock::time_point since;
    };
    std::deque<Waiting> waiting;
    auto pausedUntil = Clock::time_point::min();
    std::vector<pollfd> watched;
    for (;;) {
        const auto now = Clock::now();
        const bool accepting = now >= pausedUntil;
        watched.assign({{stop_, POLLIN, 0}, {listener_, short(accepting ? POLLIN : 0), 0}});
        for (const Waiting& each : waiting)
            watched.push_back({each.connection, POLLIN, 0});
        int timeout = -1;
        if (!waiting.empty())
            timeout = Remaining(waiting.front().since + kIdleLimit);
        if (!accepting)
            timeout =
                timeout < 0 ? Remaining(pausedUntil) : std::min(timeout, Remaining(pausedUntil));
        if (::poll(watched.data(), watched.size(), timeout) < 0 && errno != EINTR)
            break;
        if (watched[0].revents != 0)
            break;

        // Requests that came, and connections that waited too long.
        std::deque<Waiting> still;
        for (size_t i = 0; i < waiting.size(); ++i) {
            if (watched[i + 2].revents != 0)
                readRequest(waiting[i].connection);
            else if (Clock::now() >= waiting[i].since + kIdleLimit)
                ::close(waiting[i].connection);
            else
                still.push_back(waiting[i]);
        }
        waiting.swap(still);

        if ((watched[1].revents & POLLIN) == 0)
            continue;
        for (int taken = 0; taken < kAcceptPerRound; ++taken) {
            const int connection =
                ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (connection < 0) {
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                    pausedUntil = Clock::now() + kAcceptPause;
                break;
            }
            if (!FromThisUser(connection)) {
                ::close(connection);
                continue;
            }
            // A later copy's request is usually there by the time it is taken.
            char probe;
            if (::recv(connection, &probe, 1, MSG_PEEK | MSG_DONTWAIT) >= 0) {
                readRequest(connection);
                continue;
            }
            if (waiting.size() >= kMaxWaiting) {
                ::close(waiting.front().connection);
                waiting.pop_front();
            }
            waiting.push_back({connection, Clock::now()});
        }
    }
    for (const Waiting& each : waiting)
        ::close(each.connection);
}

// Reads a request that is there and closes the connection, or hands it to the
// window's event loop to be answered there: a window that is hung leaves a
// later copy unanswered, and that copy then runs.
void SingleCopy::readRequest(int connection) {
    char request[kMaxRequest];
    const ssize_t size = ::recv(connection, request, sizeof request, MSG_DONTWAIT);
    const QByteArray text(request, size > 0 ? size : 0);
    if (!text.startsWith(kShowRequest) || handedOver_.load() >= kMaxHandedOver) {
        ::close(connection);
        return;
    }
    auto handed = std::make_shared<HandedOver>(connection, handedOver_);
    QMetaObject::invokeMethod(
        receiver_.get(),
        [this, handed, token = text.mid(qsizetype(sizeof kShowRequest - 1))] {
            handed->answer();
            show_(token);
        },
        Qt::QueuedConnection);
}
