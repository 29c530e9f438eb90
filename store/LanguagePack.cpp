#include "LanguagePack.h"

#include "Error.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A pack of 65 phrases is a few kilobytes; a thousand times that is still no pack,
// and reading it whole would freeze the window and could take all memory.
constexpr qint64 kMaxPackSize = qint64(1) << 20;

SumquillError CannotOpen(const QString& path, const QString& reason) {
    return SumquillError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason));
}

SumquillError CannotOpen(const QString& path, int error) {
    return CannotOpen(path, QString::fromLocal8Bit(std::strerror(error)));
}

SumquillError TooLarge(const QString& path, qint64 size) {
    return CannotOpen(path, QStringLiteral("The file holds %1 bytes, far more than any language "
                                           "pack (at most 1 MiB)")
                                .arg(size));
}

// A pack is read whole, so only a regular file will do: a FIFO or a device would
// block the window or never end. A folder keeps the system's own reason.
void RequireRegularFile(const QString& path, const struct stat& info) {
    if (S_ISDIR(info.st_mode))
        throw CannotOpen(path, EISDIR);
    if (!S_ISREG(info.st_mode))
        throw CannotOpen(path, QStringLiteral("Not a regular file"));
}

// Closes the descriptor on every way out of ReadWholeFile.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { ::close(fd_); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Plain open/read rather than QFile: the message names the system's own reason
// ("No such file or directory", "Is a directory"), which QFile rewords. Read-only,
// so other programs can go on reading the pack meanwhile.
QByteArray ReadWholeFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // Checked before opening, since merely opening some devices has effects, and
    // again on the open file in case the path was swapped in between; O_NONBLOCK
    // keeps that open from waiting for a FIFO's writer.
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        throw CannotOpen(path, errno);
    RequireRegularFile(path, info);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw CannotOpen(path, errno);
    const FileDescriptor file(fd);
    if (::fstat(file.get(), &info) != 0)
        throw CannotOpen(path, errno);
    RequireRegularFile(path, info);
    if (info.st_size > kMaxPackSize)
        throw TooLarge(path, info.st_size);
    QByteArray bytes;
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(file.get(), chunk, sizeof chunk);
        if (count > 0)
            bytes.append(chunk, count);
        else if (count == 0)
            return bytes;
        else if (errno != EINTR)
            throw CannotOpen(path, errno);
        // It grew while being read.
        if (bytes.size() > kMaxPackSize)
            throw TooLarge(path, bytes.size());
    }
}

// Packs saved by older editors are Windows-1252; anything that is not valid UTF-8
// is taken as that, so their accented letters survive. Stateless makes a cut-off
// sequence at the very end count as invalid instead of vanishing, and
// ConvertInitialBom keeps a byte-order mark as the first character of line 0.
// Debian's Qt decodes Windows-1252 through ICU; the decoding test fails without it.
QString DecodeText(QByteArrayView bytes) {
    const auto flags =
        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
    QStringDecoder utf8(QStringConverter::Utf8, flags);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder windows1252("Windows-1252", flags);
    return windows1252.decode(bytes);
}

LanguageLines SplitLines(QStringView text) {
    LanguageLines lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        lines.append(text.sliced(start, end - start).toString());
        // CR LF is one line end; LF CR is two, so CR is only skipped before LF.
        if (end < text.size() && text[end] == u'\r')
            ++end;
        if (end < text.size() && text[end] == u'\n')
            ++end;
        start = end;
    }
    return lines;
}

} // namespace

LanguageLines ParseLanguagePack(QByteArrayView bytes) {
    const auto zero = std::find(bytes.begin(), bytes.end(), '\0');
    return SplitLines(DecodeText(bytes.first(zero - bytes.begin())));
}

void LoadLanguagePack(LanguageLines& lines, const QString& path) {
    lines.clear();
    lines = ParseLanguagePack(ReadWholeFile(path));
}

const QString& LanguageLine(const LanguageLines& lines, qsizetype n) {
    if (n < 0 || n >= lines.size())
        throw SumquillError(QStringLiteral("List index out of bounds (%1)").arg(n));
    return lines[n];
}
