#include "WavFile.h"

#include "Files.h"
#include "SoundStream.h"

#include <QByteArrayView>
#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Real WAV files hold a handful of chunks; a file of thousands is no sound of ours.
constexpr int kMostChunks = 64;
// Beyond these a chunk is no part of a sound of ours.
constexpr quint32 kLargestChunk = 0xFFFF0000;
constexpr quint32 kLargestList = 64 * 1024;
// Bytes read at a time; a frame is at most 16 channels of 8 bytes.
constexpr qint64 kBufferBytes = 64 * 1024;
// The fields of an extensible `fmt ` chunk: 18 bytes of header and cbSize,
// then valid bits, the channel mask and the subformat's GUID.
constexpr quint32 kExtensibleFormatBytes = 40;
constexpr quint16 kFormatPcm = 0x0001;
constexpr quint16 kFormatFloat = 0x0003;
constexpr quint16 kFormatExtensible = 0xFFFE;
// The subformat GUIDs of the extensible format are these 14 bytes after the
// 16-bit format tag of the plain format (KSDATAFORMAT_SUBTYPE_PCM and _IEEE_FLOAT).
constexpr char kSubformatGuidTail[14] = {0x00, 0x00, 0x00,       0x00, 0x10, 0x00,       char(0x80),
                                         0x00, 0x00, char(0xAA), 0x00, 0x38, char(0x9B), 0x71};

// libsndfile's default scaling: integers divided by 2 to the power of their
// width less one, in float arithmetic. Wider samples are first placed at the
// top of a 32-bit integer, as libsndfile does, which gives the same values.
constexpr float kScale8 = 1.0f / 0x80;
constexpr float kScale16 = 1.0f / 0x8000;
constexpr float kScale32 = 1.0f / 2147483648.0f;

quint16 Le16(const char* p) {
    return quint16(uchar(p[0]) | uchar(p[1]) << 8);
}
quint32 Le32(const char* p) {
    return quint32(uchar(p[0])) | quint32(uchar(p[1])) << 8 | quint32(uchar(p[2])) << 16 |
           quint32(uchar(p[3])) << 24;
}
quint64 Le64(const char* p) {
    return quint64(Le32(p)) | quint64(Le32(p + 4)) << 32;
}

// Exactly `size` bytes at `offset`, or false.
bool ReadAt(QFile& file, qint64 offset, char* out, qint64 size) {
    return file.seek(offset) && file.read(out, size) == size;
}

struct Format {
    quint16 tag = 0;
    int channels = 0;
    int rate = 0;
    int blockAlign = 0;
    int bits = 0;
};

// The `fmt ` chunk's body, of which `bytes` holds the first min(size, 40) bytes.
std::optional<Format> ParseFormat(const char* bytes, quint32 size) {
    if (size < 16)
        return std::nullopt;
    Format format;
    format.tag = Le16(bytes);
    format.channels = Le16(bytes + 2);
    const quint32 rate = Le32(bytes + 4);
    format.blockAlign = Le16(bytes + 12);
    format.bits = Le16(bytes + 14);
    if (format.tag == kFormatExtensible) {
        // Valid bits other than the container's are left to libsndfile, as is
        // any subformat but plain PCM and float.
        if (size < kExtensibleFormatBytes || Le16(bytes + 16) < 22 ||
            Le16(bytes + 18) != format.bits ||
            std::memcmp(bytes + 26, kSubformatGuidTail, sizeof kSubformatGuidTail) != 0)
            return std::nullopt;
        format.tag = Le16(bytes + 24);
    }
    const bool pcm = format.tag == kFormatPcm && (format.bits == 8 || format.bits == 16 ||
                                                  format.bits == 24 || format.bits == 32);
    const bool floating = format.tag == kFormatFloat && (format.bits == 32 || format.bits == 64);
    if (!pcm && !floating)
        return std::nullopt;
    if (format.channels < 1 || format.channels > kMostChannels ||
        rate < quint32(kLowestSampleRate) || rate > quint32(kHighestSampleRate) ||
        format.blockAlign != format.channels * format.bits / 8)
        return std::nullopt;
    format.rate = int(rate);
    return format;
}

bool IsPrintable(QByteArrayView id) {
    return std::all_of(id.begin(), id.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

// A LIST chunk that libsndfile, which reads the text of INFO lists, steps over
// exactly as a reader that skips it: "INFO" and then entries named I... whose
// sizes add up to the list.
bool IsInfoList(QByteArrayView list) {
    if (!list.startsWith("INFO"))
        return false;
    qsizetype position = 4;
    while (position < list.size()) {
        if (list.size() - position < 8)
            return false;
        const QByteArrayView id = list.sliced(position, 4);
        const quint32 size = Le32(list.data() + position + 4);
        if (!id.startsWith('I') || id == "INFO" || !IsPrintable(id) ||
            size > quint64(list.size() - position - 8))
            return false;
        // The last entry's pad byte may lie outside the list.
        position += 8 + qsizetype(size) + qsizetype(size & 1);
    }
    return true;
}

// Where the samples lie and how they are stored.
struct Layout {
    Format format;
    qint64 dataOffset = 0;
    qint64 dataBytes = 0; // those present: fewer than claimed when the file was cut short
};

// Walks the chunks of a RIFF/WAVE file of `fileSize` bytes; nothing for a file
// this reader does not take. Every chunk it accepts, libsndfile reads to the
// same data; everything else is left to libsndfile. The RIFF size is not
// trusted: writers that stream leave it wrong, and a file cut short claims
// more. Chunks are bounded by the file's real size instead.
std::optional<Layout> ReadLayout(QFile& file, qint64 fileSize) {
    char riff[12];
    if (!ReadAt(file, 0, riff, sizeof riff) || QByteArrayView(riff, 4) != "RIFF" ||
        QByteArrayView(riff + 8, 4) != "WAVE")
        return std::nullopt;
    std::optional<Format> format;
    qint64 dataOffset = -1;
    qint64 dataBytes = 0;
    qint64 position = sizeof riff;
    for (int chunks = 0; fileSize - position >= 8; ++chunks) {
        char header[8];
        if (chunks == kMostChunks || !ReadAt(file, position, header, sizeof header))
            return std::nullopt;
        const QByteArrayView id(header, 4);
        const quint32 size = Le32(header + 4);
        const qint64 body = position + 8;
        const qint64 room = fileSize - body;
        if (id == "data") {
            // A size of 0 or 0xFFFFFFFF is what writers leave that never
            // finished the header: libsndfile guesses at those.
            if (!format || dataOffset >= 0 || size == 0 || size == 0xFFFFFFFF)
                return std::nullopt;
            dataOffset = body;
            dataBytes = std::min(qint64(size), room);
        } else if (qint64(size) > room || size >= kLargestChunk || !IsPrintable(id)) {
            return std::nullopt;
        } else if (id == "fmt ") {
            char bytes[kExtensibleFormatBytes] = {};
            if (format || dataOffset >= 0 ||
                !ReadAt(file, body, bytes, std::min(size, kExtensibleFormatBytes)))
                return std::nullopt;
            format = ParseFormat(bytes, size);
            if (!format)
                return std::nullopt;
        } else if (id == "PEAK") {
            // libsndfile writes it into float files: a version, a time stamp,
            // then a value and a position for each channel.
            if (!format || size != 8 + 8 * quint32(format->channels))
                return std::nullopt;
        } else if (id == "fact") {
            if (size < 4)
                return std::nullopt;
        } else if (id == "LIST") {
            QByteArray list(qsizetype(std::min(size, kLargestList)), Qt::Uninitialized);
            if (size > kLargestList || !ReadAt(file, body, list.data(), list.size()) ||
                !IsInfoList(list))
                return std::nullopt;
        } else if (id == "cue ") {
            // A count, then 24 bytes for each cue point.
            char count[4];
            if (size < 4 || !ReadAt(file, body, count, sizeof count) ||
                size != 4 + 24 * quint64(Le32(count)))
                return std::nullopt;
        } else if (id.startsWith("TAG") || id == "RIFF" || id == "RIFX" || id == "INFO" ||
                   id == "smpl" || id == "acid" || id == "cart") {
            // Chunks libsndfile reads itself are left to it. The rest, JUNK,
            // bext, id3 and the like, it skips as this reader does.
            return std::nullopt;
        }
        // A chunk of odd size is followed by a pad byte. Data cut short runs
        // to the end of the file, and the walk stops there too.
        position = body + size + (size & 1);
    }
    // Stray bytes after the last chunk are not trusted. Nor is data that
    // starts as WavPack or Ogg, which libsndfile refuses to find in a WAV.
    char start[4];
    if (!format || dataOffset < 0 || dataBytes < format->blockAlign || position < fileSize ||
        !ReadAt(file, dataOffset, start, sizeof start) || QByteArrayView(start, 4) == "wvpk" ||
        QByteArrayView(start, 4) == "OggS")
        return std::nullopt;
    return Layout{*format, dataOffset, dataBytes};
}

} // namespace

void WavFile::reset() {
    file_.close();
    rate_ = 0;
    channels_ = 0;
    blockAlign_ = 0;
    frames_ = 0;
    framesLeft_ = 0;
}

WavFile::Opened WavFile::open(const QString& path) {
    reset();
    // Only a regular file is opened at all (see Files.h).
    const int fd = OpenRegularFileForReading(path);
    if (fd < 0)
        return Opened::NotMine;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        !file_.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Opened::NotMine;
    }
    const std::optional<Layout> layout = ReadLayout(file_, status.st_size);
    if (!layout || !file_.seek(layout->dataOffset)) {
        reset();
        return Opened::NotMine;
    }
    const Format& format = layout->format;
    switch (format.bits) {
    case 8:
        encoding_ = Encoding::Unsigned8;
        break;
    case 16:
        encoding_ = Encoding::Int16;
        break;
    case 24:
        encoding_ = Encoding::Int24;
        break;
    case 32:
        encoding_ = format.tag == kFormatFloat ? Encoding::Float32 : Encoding::Int32;
        break;
    default:
        encoding_ = Encoding::Float64;
        break;
    }
    rate_ = format.rate;
    channels_ = format.channels;
    blockAlign_ = format.blockAlign;
    frames_ = layout->dataBytes / blockAlign_;
    framesLeft_ = frames_;
    buffer_.resize(size_t(kBufferBytes));
    return Opened::Yes;
}

qint64 WavFile::readFrames(float* out, qint64 count) {
    if (!out || count <= 0 || framesLeft_ <= 0)
        return 0;
    count = std::min(count, framesLeft_);
    const qint64 perRead = kBufferBytes / blockAlign_;
    qint64 done = 0;
    while (done < count) {
        const qint64 wanted = std::min(count - done, perRead);
        const qint64 got = file_.read(buffer_.data(), wanted * blockAlign_);
        const qint64 whole = got > 0 ? got / blockAlign_ : 0;
        decode(buffer_.data(), whole, out + done * channels_);
        done += whole;
        if (whole < wanted) {
            // A read error, or the file became shorter: what came is all there is.
            framesLeft_ = 0;
            break;
        }
        framesLeft_ -= whole;
    }
    return done;
}

void WavFile::decode(const char* bytes, qint64 count, float* out) const {
    const qint64 samples = count * channels_;
    switch (encoding_) {
    case Encoding::Unsigned8:
        for (qint64 i = 0; i < samples; ++i)
            out[i] = float(int(uchar(bytes[i])) - 128) * kScale8;
        break;
    case Encoding::Int16:
        for (qint64 i = 0; i < samples; ++i)
            out[i] = float(qint16(Le16(bytes + 2 * i))) * kScale16;
        break;
    case Encoding::Int24:
        for (qint64 i = 0; i < samples; ++i) {
            const char* p = bytes + 3 * i;
            const auto top =
                quint32(uchar(p[0])) << 8 | quint32(uchar(p[1])) << 16 | quint32(uchar(p[2])) << 24;
            out[i] = float(qint32(top)) * kScale32;
        }
        break;
    case Encoding::Int32:
        for (qint64 i = 0; i < samples; ++i)
            out[i] = float(qint32(Le32(bytes + 4 * i))) * kScale32;
        break;
    case Encoding::Float32:
        // As stored, bit for bit, infinities and NaNs included.
        for (qint64 i = 0; i < samples; ++i)
            out[i] = std::bit_cast<float>(Le32(bytes + 4 * i));
        break;
    case Encoding::Float64:
        // Rounded to float as the hardware does, out-of-range values to infinity.
        for (qint64 i = 0; i < samples; ++i)
            out[i] = float(std::bit_cast<double>(Le64(bytes + 8 * i)));
        break;
    }
}
