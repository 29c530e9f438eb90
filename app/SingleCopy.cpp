#include "SingleCopy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Long enough for a running copy that is itself still starting on a busy
// machine (it answers once its window is up), short enough that a copy stopped
// in a debugger does not keep the next one from starting for long.
constexpr auto kAnswerWait = 10s;
constexpr auto kRetryPause = 10ms;
constexpr char kShowRequest[] = "show\n";
constexpr char kShowAnswer[] = "ok";
// Far more than any activation token needs.
constexpr size_t kMaxRequest = 4096;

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

// $XDG_RUNTIME_DIR is the user's own folder for such files, gone at log-out;
// without one, the settings file's folder, which belongs to the user as well.
QString LockFolder(const QString& settingsFile) {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat info {};
    if (runtime.startsWith('/') && ::stat(runtime.constData(), &info) == 0 &&
        S_ISDIR(info.st_mode) && info.st_uid == ::getuid())
        return QFile::decodeName(runtime);
    return QFileInfo(settingsFile).absolutePath();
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

int Remaining(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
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

// Asks the copy that listens at `address` to come to the front; true once it
// answered that it will.
bool AskToShow(const sockaddr_un& address, const QByteArray& token,
               std::chrono::steady_clock::time_point deadline) {
    // Non-blocking: a copy that has stopped serving never holds this one up.
    const Descriptor socket(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.get() < 0)
        return false;
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return false; // not listening yet, gone, or its queue is full
    const QByteArray request = kShowRequest + token.left(kMaxRequest - sizeof kShowRequest);
    if (::send(socket.get(), request.constData(), size_t(request.size()), MSG_NOSIGNAL) < 0)
        return false;
    pollfd answer{socket.get(), POLLIN, 0};
    int ready;
    do
        ready = ::poll(&answer, 1, Remaining(deadline));
    while (ready < 0 && errno == EINTR);
    char reply[sizeof kShowAnswer] = {};
    return ready == 1 &&
           ::recv(socket.get(), reply, sizeof reply, 0) == ssize_t(sizeof kShowAnswer - 1) &&
           std::memcmp(reply, kShowAnswer, sizeof kShowAnswer - 1) == 0;
}

bool FromThisUser(int connection) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::getuid();
}

} // namespace

SingleCopy::SingleCopy(const QString& settingsFile) {
    const QString folder = LockFolder(settingsFile);
    if (!QDir().mkpath(folder))
        return;
    const QByteArray key = QCryptographicHash::hash(CanonicalSettingsPath(settingsFile).toUtf8(),
                                                    QCryptographicHash::Sha256)
                               .toHex()
                               .left(16);
    lockName_ = "sumquill-" + key + ".lock";
    socketName_ = "sumquill-" + key + ".socket";
    folderPath_ = QFile::encodeName(folder);
    folder_ = ::open(folderPath_.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0)
        return;
    // Close-on-exec: a browser the program opens must not keep the lock after it.
    lockFile_ = ::openat(folder_, lockName_.constData(),
                         O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    struct stat info {};
    if (lockFile_ >= 0 && (::fstat(lockFile_, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(lockFile_);
        lockFile_ = -1;
    }
}

SingleCopy::~SingleCopy() {
    requests_.reset();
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
    sockaddr_un address{};
    if (!SocketAddress(folderPath_, folder_, socketName_, address))
        return true;
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
    for (;;) {
        if (::flock(lockFile_, LOCK_EX | LOCK_NB) == 0) {
            listen();
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return true; // a file system without locks: run as before
        // The copy holding the lock may not listen yet, or may be ending: then
        // the lock is soon free, or its socket answers.
        if (AskToShow(address, activationToken, deadline))
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return true;
        std::this_thread::sleep_for(kRetryPause);
    }
}

// Listens at once, before any window: a copy started a moment later is then
// queued until this one serves, rather than turned away.
void SingleCopy::listen() {
    sockaddr_un address{};
    if (!SocketAddress(folderPath_, folder_, socketName_, address))
        return;
    // What a killed copy left is in the way, and no live copy uses it: we hold the lock.
    ::unlinkat(folder_, socketName_.constData(), 0);
    listener_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        return;
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0) {
        ::close(listener_);
        listener_ = -1;
    }
}

void SingleCopy::serve(std::function<void(const QByteArray&)> show) {
    if (listener_ < 0)
        return;
    show_ = std::move(show);
    requests_ = std::make_unique<QSocketNotifier>(listener_, QSocketNotifier::Read);
    QObject::connect(requests_.get(), &QSocketNotifier::activated, [this] { acceptRequests(); });
}

// Each request is read when it arrives, in the event loop, so a copy that
// connects and says nothing holds nothing up.
void SingleCopy::acceptRequests() {
    for (;;) {
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (connection < 0)
            return;
        if (!FromThisUser(connection)) {
            ::close(connection);
            continue;
        }
        auto* reader = new QSocketNotifier(connection, QSocketNotifier::Read, requests_.get());
        QObject::connect(reader, &QSocketNotifier::activated, [this, reader, connection] {
            char request[kMaxRequest];
            const ssize_t size = ::recv(connection, request, sizeof request, 0);
            if (size < 0 && (errno == EAGAIN || errno == EINTR))
                return;
            reader->setEnabled(false);
            const QByteArray text(request, size > 0 ? size : 0);
            const bool asked = text.startsWith(kShowRequest);
            if (asked)
                ::send(connection, kShowAnswer, sizeof kShowAnswer - 1, MSG_NOSIGNAL);
            ::close(connection);
            reader->deleteLater();
            if (asked)
                show_(text.mid(qsizetype(sizeof kShowRequest - 1)));
        });
    }
}
