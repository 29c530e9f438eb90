#include "SettingsStore.h"

#include "Error.h"
#include "Product.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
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

SumquillError FailedToSetData(const QString& name, const QString& reason) {
    return SumquillError(QStringLiteral("Failed to set data for '%1'. %2").arg(name, reason));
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

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Puts the bytes in place of the file in one rename, so that a kill or a power
// cut leaves the old file or the new one, never a part. Returns the system's
// error number, 0 when the new file is on disk.
int ReplaceFile(const Target& target, const QByteArray& bytes) {
    QByteArray temporary = target.native + ".new-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = 0;
    if (::fchmod(fd, target.kind == FileKind::Regular ? target.mode : NewFileMode()) != 0)
        error = errno;
    for (qsizetype done = 0; !error && done < bytes.size();) {
        const ssize_t count = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (count >= 0)
            done += count;
        else if (errno != EINTR)
            error = errno;
    }
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::rename(temporary.constData(), target.native.constData()) != 0)
        error = errno;
    if (error)
        ::unlink(temporary.constData());
    return error;
}

// QSettings keeps every file it has opened in a process-wide cache, and a value
// whose save failed stays pending there: the next QSettings of that file, even
// one that only reads, saves it later, over newer contents and without the
// store's lock. So QSettings never writes the settings file itself: it edits a
// copy under a name used only once, and the store puts the result in place.
// Returns the edited bytes, or why they could not be made.
std::variant<QByteArray, QString> Edited(const QByteArray& base,
                                         const QList<SettingText>& values) {
    // In the user's runtime folder where there is one: kept in memory and the
    // user's alone, so the copy's own flush to disk (QSettings always makes
    // one) costs nothing on every answer click.
    const auto scratchBase = [] {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        const QFileInfo folder(runtime);
        return !runtime.isEmpty() && folder.isDir() && folder.isWritable() ? runtime
                                                                          : QDir::tempPath();
    };
    static QTemporaryDir scratch(scratchBase() + QStringLiteral("/sumquill-XXXXXX"));
    static quint64 copies = 0;
    if (!scratch.isValid())
        return scratch.errorString();
    const QString path = scratch.filePath(QString::number(++copies) + QStringLiteral(".ini"));
    QFile copy(path);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(base) != base.size() || !copy.flush())
        return copy.errorString();
    copy.close();
    bool saved = false;
    {
        QSettings settings(path, QSettings::IniFormat);
        for (const SettingText& value : values)
            settings.setValue(KeyOf(value.section, value.name), UpToFirstZero(value.text));
        settings.sync();
        // A format error only says how well the copy parsed.
        saved = settings.status() != QSettings::AccessError;
    }
    QByteArray edited;
    if (saved && copy.open(QIODevice::ReadOnly))
        edited = copy.readAll();
    const QString reason = copy.errorString();
    copy.remove();
    if (!saved)
        return QStringLiteral("The temporary copy in \"%1\" could not be saved").arg(scratch.path());
    if (edited.isEmpty())
        return reason;
    return edited;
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

QString SetAsideUnusableSettingsFile(SettingsStore& store) {
    const StoreLock lock(store);
    const Target target = Resolve(store);
    if (target.kind != FileKind::Regular)
        return {};
    QString problem;
    if (target.size > MaxSettingsFileSize) {
        problem = TooLarge(target.path, target.size);
    } else {
        const auto bytes = ReadBounded(target.native);
        if (const int* error = std::get_if<int>(&bytes))
            problem = QStringLiteral("The settings file \"%1\" cannot be read (%2)")
                          .arg(target.path, Reason(*error));
        else if (std::get<QByteArray>(bytes).size() > MaxSettingsFileSize)
            problem = TooLarge(target.path, std::get<QByteArray>(bytes).size());
        else
            return {};
    }
    // Never over an earlier file set aside: that may be the one worth keeping.
    for (int n = 1; n <= 100; ++n) {
        const QString aside = target.path + QStringLiteral(".set-aside") +
                              (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
        if (::renameat2(AT_FDCWD, target.native.constData(), AT_FDCWD,
                        QFile::encodeName(aside).constData(), RENAME_NOREPLACE) == 0) {
            SyncFolderOf(target.path);
            return problem + QStringLiteral(". It was moved to \"%1\", and the program starts "
                                            "with the default settings")
                                 .arg(aside);
        }
        if (errno != EEXIST)
            throw SumquillError(problem + QStringLiteral(", and it could not be moved aside (%1)")
                                              .arg(Reason(errno)));
    }
    throw SumquillError(problem + QStringLiteral(", and there is no free name beside it"));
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
    const QVariant value = settings.value(KeyOf(section, name));
    if (!value.isValid())
        return {};
    if (value.typeId() != QMetaType::QString)
        throw SumquillError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return UpToFirstZero(value.toString());
}

void WriteSetting(SettingsStore& store, const QString& section, const QString& name,
                  const QString& text) {
    WriteSettings(store, {{section, name, text}});
}

void WriteSettings(SettingsStore& store, const QList<SettingText>& values) {
    if (values.isEmpty())
        return;
    const QString& name = values.constFirst().name;
    const StoreLock lock(store);
    const Target target = Resolve(store);
    if (target.kind == FileKind::Folder)
        throw FailedToSetData(name, Reason(EISDIR));
    QByteArray base;
    if (target.kind == FileKind::Regular) {
        if (target.size > MaxSettingsFileSize)
            throw FailedToSetData(name, TooLarge(target.path, target.size));
        // A file made read-only keeps its settings, as it did when Qt saved it.
        const FileDescriptor writable(
            ::open(target.native.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (writable.get() < 0)
            throw FailedToSetData(name, Reason(errno));
        auto bytes = ReadBounded(target.native);
        if (const int* error = std::get_if<int>(&bytes))
            throw FailedToSetData(name, Reason(*error));
        base = std::move(std::get<QByteArray>(bytes));
        if (base.size() > MaxSettingsFileSize)
            throw FailedToSetData(name, TooLarge(target.path, base.size()));
    }
    auto edited = Edited(base, values);
    if (const QString* reason = std::get_if<QString>(&edited))
        throw FailedToSetData(name, *reason);
    const QByteArray& bytes = std::get<QByteArray>(edited);
    // Kept below the bound, or the next start would set the whole file aside.
    if (bytes.size() > MaxSettingsFileSize)
        throw FailedToSetData(
            name, QStringLiteral("The settings file would grow past 1 MiB (%1 bytes)").arg(bytes.size()));
    const FileState before = StateOf(target.native);
    if (const int error = ReplaceFile(target, bytes))
        throw FailedToSetData(name, Reason(error));
    StampLaterThan(target.native, before);
    SyncFolderOf(target.path);
}
