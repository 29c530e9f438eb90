#include "SettingsStore.h"

#include "Error.h"
#include "Product.h"
#include "SystemSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <variant>

namespace {

using namespace std::chrono_literals;

// Far longer than any write of another copy takes, even on a machine so busy
// that a synced write takes a second, short enough that a copy stopped in a
// debugger does not freeze this one for good.
constexpr auto kLockWait = 10s;
// Once a wait has run out, the holder is taken to be stopped, and later waits
// are this short until the lock is had again: a copy stopped in a debugger
// must not freeze every click for ten seconds. Going on without the lock loses
// nothing, as every write looks at the file again before it replaces it.
constexpr auto kStuckLockWait = 200ms;
// How often a write starts again on top of a newer file before it gives up
// and replaces it anyway; another copy would have to write again and again
// within microseconds for this to run out.
constexpr int kMaxRounds = 16;
// Polled rather than waited on, so that the wait can end: a copy that has just
// let the lock go may take it again at once, so a waiter must look often.
constexpr auto kLockPoll = 100us;
// As many as the system itself follows before it gives up.
constexpr int kMaxLinks = 40;

QString KeyOf(const QString& section, const QString& name) {
    return section + '/' + name;
}

// Text stops at its first zero character, as it always has in this store.
QString UpToFirstZero(const QString& text) {
    const qsizetype zero = text.indexOf(QChar(u'\0'));
    return zero < 0 ? text : text.left(zero);
}

QString Reason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

SumquillError FailedToSetData(const QString& name, const QString& file, const QString& reason) {
    return SumquillError(
        QStringLiteral("Failed to set data for '%1' in \"%2\". %3").arg(name, file, reason));
}

QString FolderCannotBeWritten(const QString& folder, int error) {
    return QStringLiteral("The folder \"%1\" cannot be written (%2)").arg(folder, Reason(error));
}

QString TooLarge(const QString& path, qint64 size) {
    return QStringLiteral("The settings file \"%1\" holds %2 bytes, far more than any settings "
                          "file of this program (at most %3)")
        .arg(path)
        .arg(size)
        .arg(QStringLiteral("1 MiB"));
}

// The file a path names once links are followed, also when the last link names
// a file that does not exist yet: a write creates it there, as QSaveFile would.
QString FollowLinks(const QString& path) {
    QFileInfo info(path);
    for (int hops = 0; info.isSymLink() && hops < kMaxLinks; ++hops)
        info.setFile(info.symLinkTarget());
    return info.absoluteFilePath();
}

const char* KindName(mode_t mode) {
    if (S_ISFIFO(mode))
        return "FIFO (named pipe)";
    if (S_ISCHR(mode))
        return "character device";
    if (S_ISBLK(mode))
        return "block device";
    if (S_ISSOCK(mode))
        return "socket";
    return "special file";
}

SumquillError NotARegularFile(const QString& path, const QString& target, const char* kind) {
    if (QFileInfo(path).absoluteFilePath() == target)
        return SumquillError(QStringLiteral("The settings file \"%1\" is a %2, not a regular file")
                                 .arg(path, QLatin1String(kind)));
    return SumquillError(
        QStringLiteral(
            "The settings file \"%1\" leads to \"%2\", which is a %3, not a regular file")
            .arg(path, target, QLatin1String(kind)));
}

enum class FileKind { Missing, Regular, Folder };

struct Target {
    QString path; // links followed
    QByteArray native;
    FileKind kind = FileKind::Missing;
    qint64 size = 0;
    mode_t mode = 0;
};

// What the store's path leads to. Looked at with stat, never opened: opening a
// FIFO waits for a writer, and merely opening some devices has effects. Throws
// for anything that cannot hold settings except a folder, which has always
// read as empty and failed every write.
Target Resolve(const SettingsStore& store) {
    Target target;
    target.path = FollowLinks(store.filePath());
    target.native = QFile::encodeName(target.path);
    struct stat info {};
    if (::stat(target.native.constData(), &info) != 0) {
        if (errno == ELOOP)
            throw NotARegularFile(store.filePath(), target.path, "loop of links");
        return target; // not there yet, or out of reach: QSettings says which
    }
    target.size = info.st_size;
    target.mode = info.st_mode & 07777;
    if (S_ISREG(info.st_mode))
        target.kind = FileKind::Regular;
    else if (S_ISDIR(info.st_mode))
        target.kind = FileKind::Folder;
    else
        throw NotARegularFile(store.filePath(), target.path, KindName(info.st_mode));
    return target;
}

// The file's modification time before a write, when there was a file.
struct FileState {
    bool exists = false;
    timespec modified{};
};

FileState StateOf(const QByteArray& path) {
    struct stat info {};
    if (::stat(path.constData(), &info) != 0)
        return {};
    return {true, info.st_mtim};
}

bool Earlier(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// QSettings keeps the files it has parsed in a process-wide cache, which it
// trusts while a file's size and modification time (to the millisecond) stay the
// same. File times tick coarsely, so a copy writing in the same tick as another
// could go on reading its own stale copy and lose the other's count. Every
// write therefore leaves a time at least a millisecond after the one before.
void StampLaterThan(const QByteArray& path, const FileState& before) {
    timespec stamp{};
    ::clock_gettime(CLOCK_REALTIME, &stamp);
    if (before.exists) {
        timespec least = before.modified;
        least.tv_nsec += 1'000'000;
        if (least.tv_nsec >= 1'000'000'000) {
            least.tv_sec += 1;
            least.tv_nsec -= 1'000'000'000;
        }
        if (Earlier(stamp, least))
            stamp = least;
    }
    const timespec times[2] = {{0, UTIME_OMIT}, stamp};
    ::utimensat(AT_FDCWD, path.constData(), times, 0);
}

// The save renamed a new file into place; this makes the rename itself survive
// a power cut, not only the file's contents.
void SyncFolderOf(const QString& path) {
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    ::fsync(folder);
    ::close(folder);
}

// Whether the last wait for the lock ran out; shared by every handle, as the
// copy that holds the lock is the same for all of them.
std::atomic<bool> lockHolderStuck{false};

enum class LockWait { Bounded, NotAtAll };

bool TakeLock(int folder, LockWait wait) {
    const auto patience = wait == LockWait::NotAtAll ? 0us
                          : lockHolderStuck.load()   ? std::chrono::microseconds(kStuckLockWait)
                                                     : std::chrono::microseconds(kLockWait);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (::flock(folder, LOCK_EX | LOCK_NB) == 0) {
            lockHolderStuck = false;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false; // a file system without locks: go ahead as before
        if (std::chrono::steady_clock::now() >= deadline) {
            if (wait == LockWait::Bounded)
                lockHolderStuck = true;
            return false;
        }
        std::this_thread::sleep_for(kLockPoll);
    }
}

// A name, then `infix` and six letters or digits: the temporary file QSaveFile
// writes before renaming it into place (infix "."), or the store's own (".new-").
bool IsTemporaryCopy(const char* entry, const QByteArray& name, const char* infix) {
    const size_t length = std::strlen(entry);
    const size_t stem = size_t(name.size()) + std::strlen(infix);
    if (length != stem + 6 || std::strncmp(entry, name.constData(), name.size()) != 0 ||
        std::strncmp(entry + name.size(), infix, std::strlen(infix)) != 0)
        return false;
    for (size_t i = stem; i < length; ++i) {
        const char c = entry[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

bool NotEarlier(const timespec& a, const timespec& b) {
    return !Earlier(a, b);
}

// A live QLockFile keeps its file locked for as long as it holds it; a killed
// one's lock went with it, even when the kill came before it wrote its process
// id, and Qt then waits 30 s before it calls the file stale. True when such a
// lock file was there and is gone, with the time it was last written.
bool RemoveUnheldLockFile(int folder, const QByteArray& lockName, timespec& written) {
    const int fd = ::openat(folder, lockName.constData(),
                            O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool removed = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                         ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                         ::unlinkat(folder, lockName.constData(), 0) == 0;
    ::close(fd);
    written = info.st_mtim;
    return removed;
}

// Under the store's lock no other copy is writing, so a new copy of the store's
// own that is still there was being written by a killed copy. Older copies
// saved by Qt itself are a killed writer's when a lock file that nobody holds
// is there; a file of the same form made earlier than that lock is someone
// else's (a backup called "Sumquill 1.10.ini.backup", say) and stays.
void ClearLeftovers(int folder, const QByteArray& name) {
    timespec killedWriterStart{};
    const bool killedQtWriter = RemoveUnheldLockFile(folder, name + ".lock", killedWriterStart);
    // A descriptor of its own: reading the entries moves its position.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const bool ours = IsTemporaryCopy(entry->d_name, name, ".new-");
        if (!ours && !(killedQtWriter && IsTemporaryCopy(entry->d_name, name, ".")))
            continue;
        struct stat info {};
        if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && (ours || NotEarlier(info.st_mtim, killedWriterStart)))
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
}

// Closes a descriptor on every way out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The file's bytes, or the system's error number. Never more than the bound and
// one byte: a file that grew past it meanwhile is refused, not read whole.
std::variant<QByteArray, int> ReadBounded(const QByteArray& path) {
    const FileDescriptor file(
        ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0)
        return errno;
    QByteArray bytes;
    char chunk[16 * 1024];
    while (bytes.size() <= MaxSettingsFileSize) {
        const ssize_t count = ::read(file.get(), chunk, sizeof chunk);
        if (count > 0)
            bytes.append(chunk, count);
        else if (count == 0)
            break;
        else if (errno != EINTR)
            return errno;
    }
    return bytes;
}

enum class Placing {
    Exchange,  // a file was read there: swap it out, to see what was replaced
    NoReplace, // there was none: fail when one has appeared meanwhile
    Plain,     // replace whatever is there
};

struct Replaced {
    int error = 0;            // the system's error number; 0 when the new file is in place
    bool folderCause = false; // the folder refused the new file or the rename
    bool appeared = false;    // NoReplace found a file there
    std::optional<QByteArray> displaced; // what an exchange took out of place
};

Replaced Failure(int error, bool folderCause) {
    Replaced failure;
    failure.error = error;
    failure.folderCause = folderCause;
    return failure;
}

// A name of the form the store clears as its own leftovers (".new-" and six
// letters or digits). Opened with the mode the user's umask gives a new file.
int MakeNewCopy(const QByteArray& target, QByteArray& name) {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + ".new-";
        for (int i = 0; i < 6; ++i)
            name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool Unsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Puts the bytes in place of the file in one rename, so that a kill or a power
// cut leaves the old file or the new one, never a part.
Replaced ReplaceFile(const Target& target, const QByteArray& bytes, Placing placing) {
    Replaced result;
    QByteArray temporary;
    const FileDescriptor file(MakeNewCopy(target.native, temporary));
    if (file.get() < 0)
        return Failure(errno, true);
    int error = 0;
    if (target.kind == FileKind::Regular && ::fchmod(file.get(), target.mode) != 0)
        error = errno;
    for (qsizetype done = 0; !error && done < bytes.size();) {
        const ssize_t count =
            ::write(file.get(), bytes.constData() + done, size_t(bytes.size() - done));
        if (count >= 0)
            done += count;
        else if (errno != EINTR)
            error = errno;
    }
    if (!error && ::fsync(file.get()) != 0)
        error = errno;
    if (error) {
        ::unlink(temporary.constData());
        return Failure(error, false);
    }
    const char* from = temporary.constData();
    const char* to = target.native.constData();
    int renamed = -1;
    if (placing == Placing::Exchange) {
        renamed = ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE);
        if (renamed == 0) {
            // The file that was there now has the temporary name.
            if (auto old = ReadBounded(temporary); std::holds_alternative<QByteArray>(old))
                result.displaced = std::get<QByteArray>(old);
            ::unlink(from);
            return result;
        }
        // Gone meanwhile, or a file system that cannot swap: a plain rename.
        if (errno != ENOENT && !Unsupported(errno))
            return Failure(errno, true);
    } else if (placing == Placing::NoReplace) {
        renamed = ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
        if (renamed != 0 && errno == EEXIST) {
            ::unlink(from);
            result.appeared = true;
            return result;
        }
        if (renamed != 0 && !Unsupported(errno)) {
            const int failure = errno;
            ::unlink(from);
            return Failure(failure, true);
        }
    }
    if (renamed != 0 && ::rename(from, to) != 0) {
        const int failure = errno;
        ::unlink(from);
        return Failure(failure, true);
    }
    return result;
}

using Edit = std::function<void(QSettings&)>;

void WriteWhole(int fd, const QByteArray& bytes, int& error) {
    for (qsizetype done = 0; !error && done < bytes.size();) {
        const ssize_t count = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (count >= 0)
            done += count;
        else if (errno != EINTR)
            error = errno;
    }
}

// Removes a scratch folder, given as a name in `parent`, with the files in it.
void RemoveScratch(int parent, const char* name) {
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    if (DIR* entries = ::fdopendir(fd)) {
        while (const dirent* entry = ::readdir(entries))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                ::unlinkat(::dirfd(entries), entry->d_name, 0);
        ::closedir(entries);
    } else {
        ::close(fd);
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

// A killed writer's scratch in the runtime folder is this old before another
// copy takes it for a leftover; an edit takes milliseconds.
constexpr time_t RuntimeScratchMinimumAge = 60;

// "sumquill-" and six letters or digits, as mkdtemp makes them.
bool IsScratchName(const char* entry) {
    static constexpr char prefix[] = "sumquill-";
    constexpr size_t stem = sizeof prefix - 1;
    if (std::strlen(entry) != stem + 6 || std::strncmp(entry, prefix, stem) != 0)
        return false;
    for (size_t i = stem; i < stem + 6; ++i) {
        const char c = entry[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// The scratch folders of writers that were killed while they wrote. A writer
// holds a lock on its scratch folder for as long as it uses it, so one whose
// lock can be had is nobody's, once it is older than `minimumAge` seconds: in
// the runtime folder, which copies for other settings files share without the
// store's lock, a folder just made by mkdtemp is not locked yet.
void ClearScratchLeftovers(int folder, time_t minimumAge) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        struct stat info {};
        if (!IsScratchName(entry->d_name) ||
            ::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
            ::time(nullptr) - info.st_mtim.tv_sec < minimumAge)
            continue;
        const FileDescriptor scratch(::openat(folder, entry->d_name,
                                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (scratch.get() >= 0 && ::flock(scratch.get(), LOCK_EX | LOCK_NB) == 0)
            RemoveScratch(folder, entry->d_name);
    }
    ::closedir(entries);
}

// Edits a copy of `base` in a folder of its own made in `folder` for this one
// edit and removed right after it, so that nothing is left behind however the
// program ends later, and a folder removed meanwhile is simply made again.
std::variant<QByteArray, QString> EditIn(const QString& folder, const QByteArray& base,
                                         const Edit& edit) {
    // A name this process uses once: Qt's settings cache must never take the
    // file for one it has parsed before.
    static std::atomic<quint64> copies{0};
    QByteArray scratch = QFile::encodeName(folder) + "/sumquill-XXXXXX";
    if (!::mkdtemp(scratch.data()))
        return FolderCannotBeWritten(folder, errno);
    // Locked while in use, so that a copy clearing what killed writers left
    // knows it is not theirs.
    const FileDescriptor inUse(::open(scratch.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (inUse.get() >= 0)
        ::flock(inUse.get(), LOCK_EX | LOCK_NB);
    const auto removeScratch = qScopeGuard([&] {
        const qsizetype slash = scratch.lastIndexOf('/');
        const FileDescriptor parent(::open(scratch.left(slash).constData(),
                                           O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        RemoveScratch(parent.get(), scratch.constData() + slash + 1);
    });
    const QByteArray copy = scratch + "/settings-" + QByteArray::number(++copies) + ".ini";
    {
        const FileDescriptor file(
            ::open(copy.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        int error = file.get() < 0 ? errno : 0;
        WriteWhole(file.get(), base, error);
        if (error)
            return FolderCannotBeWritten(folder, error);
    }
    bool saved = false;
    {
        QSettings settings(QFile::decodeName(copy), QSettings::IniFormat);
        edit(settings);
        settings.sync();
        // A format error only says how well the copy parsed.
        saved = settings.status() != QSettings::AccessError;
    }
    auto edited = ReadBounded(copy);
    if (!saved || std::holds_alternative<int>(edited))
        return QStringLiteral("The temporary copy in \"%1\" could not be saved").arg(folder);
    return std::get<QByteArray>(edited);
}

// The user's runtime folder, when it can hold the scratch copy: kept in
// memory, so the copy's own flush to disk (QSettings always makes one) costs
// nothing on every answer click. It must be the user's alone (mode 0700),
// or another user could read or change the copy while it is edited.
std::optional<QString> RuntimeFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat info {};
    if (runtime.isEmpty() || ::stat(runtime.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid() || (info.st_mode & 07777) != 0700)
        return std::nullopt;
    return QFile::decodeName(runtime);
}

std::function<void(const QString&)>& WriteHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

struct EditedCopy {
    QByteArray bytes;
    QString folder; // where it was edited
};

// QSettings keeps every file it has opened in a process-wide cache, and a value
// whose save failed stays pending there: the next QSettings of that file, even
// one that only reads, saves it later, over newer contents and without the
// store's lock. So QSettings never writes the settings file itself: it edits a
// copy, in the runtime folder or else beside the settings file, and the store
// puts the result in place.
EditedCopy Edited(const Target& target, const QString& name, const QByteArray& base,
                  const Edit& edit) {
    const QString settingsFolder = QFileInfo(target.path).absolutePath();
    QString reason;
    for (const std::optional<QString>& folder : {RuntimeFolder(), std::optional(settingsFolder)}) {
        if (!folder)
            continue;
        auto edited = EditIn(*folder, base, edit);
        if (QByteArray* bytes = std::get_if<QByteArray>(&edited)) {
            // Kept below the bound, or the next start would set the whole file aside.
            if (bytes->size() > MaxSettingsFileSize)
                throw FailedToSetData(
                    name, target.path,
                    QStringLiteral("The settings file would grow past 1 MiB (%1 bytes)")
                        .arg(bytes->size()));
            return {std::move(*bytes), *folder};
        }
        reason = std::get<QString>(edited);
    }
    throw FailedToSetData(name, target.path, reason);
}

// What the file holds now, or nothing when there is none. Throws when it is
// there and cannot be replaced.
std::optional<QByteArray> Current(const Target& target, const QString& name) {
    struct stat info {};
    if (::stat(target.native.constData(), &info) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw FailedToSetData(name, target.path, Reason(errno));
    }
    if (S_ISDIR(info.st_mode))
        throw FailedToSetData(name, target.path, Reason(EISDIR));
    if (!S_ISREG(info.st_mode))
        throw NotARegularFile(target.path, target.path, KindName(info.st_mode));
    if (info.st_size > MaxSettingsFileSize)
        throw FailedToSetData(name, target.path, TooLarge(target.path, info.st_size));
    // A file made read-only keeps its settings, as it did when Qt saved it.
    const FileDescriptor writable(
        ::open(target.native.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (writable.get() < 0)
        throw FailedToSetData(name, target.path, Reason(errno));
    auto bytes = ReadBounded(target.native);
    if (const int* error = std::get_if<int>(&bytes))
        throw FailedToSetData(name, target.path, Reason(*error));
    if (std::get<QByteArray>(bytes).size() > MaxSettingsFileSize)
        throw FailedToSetData(name, target.path,
                              TooLarge(target.path, std::get<QByteArray>(bytes).size()));
    return std::get<QByteArray>(std::move(bytes));
}

// Holds the store's lock between processes for as long as it lives. The
// folder is what is locked: the file itself is replaced on every write.
class StoreLock {
public:
    StoreLock(const SettingsStore& store, LockWait wait) {
        const QFileInfo target(FollowLinks(store.filePath()));
        folder_ = ::open(QFile::encodeName(target.absolutePath()).constData(),
                         O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder_ < 0)
            return; // no folder: the write will fail and say so
        if (!TakeLock(folder_, wait)) {
            ::close(folder_);
            folder_ = -1;
            return;
        }
        ClearLeftovers(folder_, QFile::encodeName(target.fileName()));
        // Writers beside the settings make their scratch under this lock.
        ClearScratchLeftovers(folder_, 0);
    }
    ~StoreLock() {
        if (folder_ >= 0)
            ::close(folder_); // lets the lock go
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    int folder_ = -1;
};

// Applies the edit to the file on disk. With or without the lock (a wait for
// it can run out), the file is looked at again just before it is replaced,
// and the file it replaced is looked at after: when either is not what the
// edit was made on, the edit is made again on the newer file, so that a copy
// that was stopped (or slow) never puts an older file back.
void Modify(SettingsStore& store, const QString& name, const Edit& edit) {
    const StoreLock lock(store, LockWait::Bounded);
    Target target = Resolve(store);
    if (target.kind == FileKind::Folder)
        throw FailedToSetData(name, target.path, Reason(EISDIR));
    std::optional<QByteArray> onDisk = Current(target, name);
    std::optional<QByteArray> base = onDisk;
    for (int round = 1;; ++round) {
        const bool last = round == kMaxRounds;
        const EditedCopy edited = Edited(target, name, base.value_or(QByteArray()), edit);
        if (!last) {
            std::optional<QByteArray> now = Current(target, name);
            if (now != onDisk) {
                onDisk = base = std::move(now);
                continue;
            }
        }
        if (WriteHook())
            WriteHook()(edited.folder);
        const Placing placing = last     ? Placing::Plain
                                : onDisk ? Placing::Exchange
                                         : Placing::NoReplace;
        const FileState before = StateOf(target.native);
        Replaced replaced = ReplaceFile(target, edited.bytes, placing);
        // A file made meanwhile, or our new copy cleared by a copy that took
        // the lock while this one went on without it: looked at again.
        if (replaced.appeared || (replaced.error == ENOENT && !last)) {
            onDisk = base = Current(target, name);
            continue;
        }
        if (replaced.error)
            throw FailedToSetData(
                name, target.path,
                replaced.folderCause
                    ? FolderCannotBeWritten(QFileInfo(target.path).absolutePath(), replaced.error)
                    : Reason(replaced.error));
        StampLaterThan(target.native, before);
        SyncFolderOf(target.path);
        if (!replaced.displaced || replaced.displaced == onDisk || last)
            return;
        // Written by another copy after the look and before the rename: that
        // file is the newer one, and the edit goes on top of it.
        target.kind = FileKind::Regular;
        onDisk = edited.bytes;
        base = std::move(replaced.displaced);
    }
}

// The text of a value as read from a QSettings object; nothing when it is of
// another type.
std::optional<QString> TextOf(const QVariant& value) {
    if (!value.isValid())
        return QString();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return UpToFirstZero(value.toString());
}

} // namespace

void SetSettingsWriteHookForTesting(std::function<void(const QString& scratchFolder)> hook) {
    WriteHook() = std::move(hook);
}

QString SettingsFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/" SUMQUILL_SETTINGS_FILE);
}

std::unique_ptr<SettingsStore> OpenSettingsStore() {
    const QString path = SettingsFilePath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw SumquillError(QStringLiteral("Failed to create key %1").arg(folder));
    auto store = std::make_unique<SettingsStore>(path);
    Resolve(*store); // a FIFO or a device is reported now, before anything waits on it
    // Leftovers are cleared only when no other copy holds the lock: a start
    // never waits here for a copy that is stopped while it writes.
    const StoreLock clearsLeftovers(*store, LockWait::NotAtAll);
    if (const std::optional<QString> runtime = RuntimeFolder()) {
        const FileDescriptor folder(::open(QFile::encodeName(*runtime).constData(),
                                           O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() >= 0)
            ClearScratchLeftovers(folder.get(), RuntimeScratchMinimumAge);
    }
    return store;
}

namespace {

// Why the file cannot be used, or nothing when it can (or is not there).
std::optional<QString> ProblemWith(const Target& target) {
    if (target.kind != FileKind::Regular)
        return std::nullopt;
    if (target.size > MaxSettingsFileSize)
        return TooLarge(target.path, target.size);
    const auto bytes = ReadBounded(target.native);
    if (const int* error = std::get_if<int>(&bytes))
        return QStringLiteral("The settings file \"%1\" cannot be read (%2)")
            .arg(target.path, Reason(*error));
    if (std::get<QByteArray>(bytes).size() > MaxSettingsFileSize)
        return TooLarge(target.path, std::get<QByteArray>(bytes).size());
    return std::nullopt;
}

} // namespace

QString SetAsideUnusableSettingsFile(SettingsStore& store) {
    // The lock is taken only when there is something to move.
    if (!ProblemWith(Resolve(store)))
        return {};
    const StoreLock lock(store, LockWait::Bounded);
    const Target target = Resolve(store);
    const std::optional<QString> problem = ProblemWith(target);
    if (!problem)
        return {};
    // Never over an earlier file set aside: that may be the one worth keeping.
    for (int n = 1; n <= 100; ++n) {
        const QString aside = target.path + QStringLiteral(".set-aside") +
                              (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
        if (::renameat2(AT_FDCWD, target.native.constData(), AT_FDCWD,
                        QFile::encodeName(aside).constData(), RENAME_NOREPLACE) == 0) {
            SyncFolderOf(target.path);
            return *problem + QStringLiteral(". It was moved to \"%1\", and the program starts "
                                             "with the default settings")
                                  .arg(aside);
        }
        if (errno != EEXIST)
            throw SumquillError(
                *problem +
                QStringLiteral(", and it could not be moved aside (%1)").arg(Reason(errno)));
    }
    throw SumquillError(*problem + QStringLiteral(", and there is no free name beside it"));
}

// A QSettings object lives for one read only, so that it re-reads the file when
// another process has changed it.
QString ReadSetting(SettingsStore& store, const QString& section, const QString& name) {
    const Target target = Resolve(store);
    if (target.kind != FileKind::Regular)
        return {};
    if (target.size > MaxSettingsFileSize)
        throw SumquillError(TooLarge(target.path, target.size));
    QSettings settings(target.path, QSettings::IniFormat);
    const std::optional<QString> text = TextOf(settings.value(KeyOf(section, name)));
    if (!text)
        throw SumquillError(
            QStringLiteral("Invalid data type for '%1' in \"%2\"").arg(name, target.path));
    return *text;
}

void WriteSetting(SettingsStore& store, const QString& section, const QString& name,
                  const QString& text) {
    WriteSettings(store, {{section, name, text}});
}

void WriteSettings(SettingsStore& store, const QList<SettingText>& given) {
    // What the administrator has locked stays out of the user's file.
    QList<SettingText> values;
    for (const SettingText& value : given)
        if (!LockedSetting(value.section, value.name))
            values.append(value);
    if (values.isEmpty())
        return;
    Modify(store, values.constFirst().name, [&](QSettings& settings) {
        for (const SettingText& value : values)
            settings.setValue(KeyOf(value.section, value.name), UpToFirstZero(value.text));
    });
}

void UpdateSetting(SettingsStore& store, const QString& section, const QString& name,
                   const std::function<QString(const std::optional<QString>&)>& next) {
    if (LockedSetting(section, name))
        return;
    Modify(store, name, [&](QSettings& settings) {
        const QString key = KeyOf(section, name);
        settings.setValue(key, UpToFirstZero(next(TextOf(settings.value(key)))));
    });
}
