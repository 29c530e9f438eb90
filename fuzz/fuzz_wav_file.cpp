// A sound file of any bytes, as a parent may pick one in the settings: the WAV
// reader never reads out of bounds, gives exactly the frames it declares and no
// more, and every file it takes libsndfile opens too, with the same rate,
// channels and frames and the same floats bit for bit. Integer samples land in
// [-1, 1].
#include "FuzzCheck.h"
#include "WavFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sndfile.h>
#include <vector>

namespace {

QString InputPath() {
    // In memory where there is room: every input is written to a file.
    static const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                    ? QStringLiteral("/dev/shm")
                                    : QDir::tempPath();
    static QTemporaryDir dir(base + QStringLiteral("/sumquill-fuzz-XXXXXX"));
    return dir.filePath(QStringLiteral("input.wav"));
}

bool IsIntegerEncoding(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
        return true;
    default:
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = InputPath();
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate), file.errorString());
        FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size),
                   file.errorString());
    }

    WavFile wav;
    float frame[16];
    if (wav.open(path) == WavFile::Opened::NotMine) {
        FUZZ_CHECK(wav.frames() == 0 && wav.channels() == 0 && wav.sampleRate() == 0,
                   QString::number(wav.frames()));
        FUZZ_CHECK(wav.readFrames(frame, 1) == 0, QStringLiteral("a frame after NotMine"));
        return 0;
    }
    const int channels = wav.channels();
    FUZZ_CHECK(channels >= 1 && channels <= 16, QString::number(channels));
    FUZZ_CHECK(wav.sampleRate() >= 1000 && wav.sampleRate() <= 384000,
               QString::number(wav.sampleRate()));
    // At least one frame, and no more than the bytes after the smallest header
    // hold: 12 bytes of RIFF, 24 of fmt, 8 of the data chunk's head.
    FUZZ_CHECK(wav.frames() >= 1 && wav.frames() * channels <= qint64(size) - 44,
               QString::number(wav.frames()));

    // Pieces of an odd size, so that they meet the reader's buffer at any offset.
    constexpr qint64 kPiece = 333;
    std::vector<float> ours;
    std::vector<float> piece(size_t(kPiece * channels));
    for (qint64 got; (got = wav.readFrames(piece.data(), kPiece)) != 0;) {
        FUZZ_CHECK(got > 0 && got <= kPiece, QString::number(got));
        ours.insert(ours.end(), piece.begin(), piece.begin() + got * channels);
        FUZZ_CHECK(qint64(ours.size()) <= wav.frames() * channels, QString::number(ours.size()));
    }
    FUZZ_CHECK(qint64(ours.size()) == wav.frames() * channels, QString::number(ours.size()));
    FUZZ_CHECK(wav.readFrames(frame, 1) == 0, QStringLiteral("a frame after the end"));

    SF_INFO info{};
    const std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(
        sf_open(QFile::encodeName(path).constData(), SFM_READ, &info), sf_close);
    FUZZ_CHECK(file, QStringLiteral("libsndfile does not open it: %1").arg(sf_strerror(nullptr)));
    FUZZ_CHECK(info.samplerate == wav.sampleRate(), QString::number(info.samplerate));
    FUZZ_CHECK(info.channels == channels, QString::number(info.channels));
    FUZZ_CHECK(info.frames == wav.frames(),
               QStringLiteral("libsndfile %1, ours %2").arg(info.frames).arg(wav.frames()));
    std::vector<float> theirs(ours.size() + size_t(channels));
    const sf_count_t read = sf_readf_float(file.get(), theirs.data(), info.frames + 1);
    FUZZ_CHECK(read == wav.frames(), QString::number(read));
    const bool integers = IsIntegerEncoding(info.format);
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    const int container = info.format & SF_FORMAT_TYPEMASK;
    FUZZ_CHECK((container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX) &&
                   (integers || subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE),
               QStringLiteral("libsndfile reads it as 0x%1").arg(info.format, 0, 16));
    for (size_t i = 0; i < ours.size(); ++i) {
        FUZZ_CHECK(
            std::bit_cast<std::uint32_t>(ours[i]) == std::bit_cast<std::uint32_t>(theirs[i]),
            QStringLiteral("sample %1: %2, libsndfile %3").arg(i).arg(ours[i]).arg(theirs[i]));
        if (integers)
            FUZZ_CHECK(std::isfinite(ours[i]) && ours[i] >= -1.0f && ours[i] <= 1.0f,
                       QString::number(ours[i]));
    }
    return 0;
}
