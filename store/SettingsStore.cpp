#include "SettingsStore.h"

#include "Error.h"
#include "Product.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Far longer than any write of another copy takes, short enough that a copy
// stopped in a debugger does not freeze this one for good.
constexpr auto kLockWait = 2s;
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

SumquillError FailedToSetData(const QString& name) {
    return SumquillError(QStringLiteral("Failed to set data for '%1'").arg(name));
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
    if (S_ISREG(info.st_mode))
        target.kind = FileKind::Regular;
    else if (S_ISDIR(info.st_mode))
        target.kind = FileKind::Folder;
    else
        throw NotARegularFile(store.filePath(), target.path, KindName(info.st_mode));
    return target;
}

// Which file a path names at one moment: every successful save puts a new file
// in place of the old one, so a write reached the disk exactly when this changed.
struct FileState {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
};

FileState StateOf(const QByteArray& path) {
    struct stat info {};
    if (::stat(path.constData(), &info) != 0)
        return {};
    return {true, info.st_dev, info.st_ino, info.st_mtim};
}

bool Replaced(const FileState& before, const FileState& after) {
    return after.exists &&
           (!before.exists || after.device != before.device || after.inode != before.inode);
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

bool WaitForLock(int folder) {
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    for (;;) {
        if (::flock(folder, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false; // a file system without locks: go ahead as before
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kLockPoll);
    }
}

// The temporary file QSaveFile writes before renaming it into place: the file's
// name, a dot and six letters or digits.
bool IsTemporaryCopy(const char* entry, const QByteArray& name) {
    const size_t length = std::strlen(entry);
    if (length != size_t(name.size()) + 7 ||
        std::strncmp(entry, name.constData(), name.size()) != 0 || entry[name.size()] != '.')
        return false;
    for (size_t i = size_t(name.size()) + 1; i < length; ++i) {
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

// Under the store's lock no other copy is writing, so a lock file that nobody
// holds is a killed writer's. Whatever it was saving is a temporary copy made
// after that lock file; a file of the same form made earlier is someone else's
// (a backup called "Sumquill 1.10.ini.backup", say) and stays.
void ClearLeftovers(int folder, const QByteArray& name) {
    timespec killedWriterStart{};
    if (!RemoveUnheldLockFile(folder, name + ".lock", killedWriterStart))
        return;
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
        struct stat info {};
        if (IsTemporaryCopy(entry->d_name, name) &&
            ::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && NotEarlier(info.st_mtim, killedWriterStart))
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
}

} // namespace

StoreLock::StoreLock(SettingsStore& store) : store_(store) {
    if (store_.lockDepth_++ > 0)
        return;
    // The folder is what is locked: the file itself is replaced on every write.
    const QFileInfo target(FollowLinks(store_.filePath()));
    const int folder = ::open(QFile::encodeName(target.absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return; // no folder: the write will fail and say so
    if (!WaitForLock(folder)) {
        ::close(folder);
        return;
    }
    store_.lockedFolder_ = folder;
    ClearLeftovers(folder, QFile::encodeName(target.fileName()));
}

StoreLock::~StoreLock() {
    if (--store_.lockDepth_ > 0 || store_.lockedFolder_ < 0)
        return;
    ::close(store_.lockedFolder_); // lets the lock go
    store_.lockedFolder_ = -1;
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
    const StoreLock clearsLeftovers(*store);
    return store;
}

// A QSettings object lives for one read or write only, so that it re-reads the
// file when another process has changed it.
QString ReadSetting(SettingsStore& store, const QString& section, const QString& name) {
    const Target target = Resolve(store);
    if (target.kind != FileKind::Regular)
        return {};
    QSettings settings(target.path, QSettings::IniFormat);
    const QVariant value = settings.value(KeyOf(section, name));
    if (!value.isValid())
        return {};
    if (value.typeId() != QMetaType::QString)
        throw SumquillError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return UpToFirstZero(value.toString());
}

// QSettings::status() cannot tell whether the save worked: it also carries the
// parse result of the file as it was (a stray line above the first section is a
// FormatError), and it keeps the first error it met. The file itself can.
void WriteSetting(SettingsStore& store, const QString& section, const QString& name,
                  const QString& text) {
    const StoreLock lock(store);
    const Target target = Resolve(store);
    if (target.kind == FileKind::Folder)
        throw FailedToSetData(name);
    const FileState before = StateOf(target.native);
    {
        QSettings settings(target.path, QSettings::IniFormat);
        settings.setValue(KeyOf(section, name), UpToFirstZero(text));
        settings.sync();
    }
    if (!Replaced(before, StateOf(target.native)))
        throw FailedToSetData(name);
    StampLaterThan(target.native, before);
    SyncFolderOf(target.path);
}
