#pragma once

#include <QFile>
#include <QString>
#include <vector>

// Reads the WAV files nearly every sound is: little-endian RIFF/WAVE holding
// WAVE_FORMAT_PCM (8-bit unsigned, 16, 24 or 32-bit integers),
// WAVE_FORMAT_IEEE_FLOAT (32 or 64-bit) or WAVE_FORMAT_EXTENSIBLE with one of
// those two subformats. It gives the same floats as libsndfile's
// sf_readf_float with its default normalisation, and it is strict: a file it
// does not fully trust is left to libsndfile, which takes everything else.
// Never reads past the bytes the file holds, and never the whole file at once.
class WavFile {
public:
    // Yes: ready to read, with a rate and channels within SoundStream.h's
    // limits and at least one whole frame. NotMine: anything else (not a regular file, not
    // RIFF/WAVE, another codec, a header this reader does not trust): another
    // decoder should try it.
    enum class Opened { Yes, NotMine };

    // Closes any file open before. Only regular files: a pipe or a device is
    // NotMine without waiting for it.
    Opened open(const QString& path);

    // 0 unless open() said Yes.
    int sampleRate() const { return rate_; }
    int channels() const { return channels_; }
    // Whole frames actually present in the file, which is fewer than its
    // header claims when the file was cut short.
    qint64 frames() const { return frames_; }

    // Up to `count` frames as interleaved floats in `out` (room for count *
    // channels()): integers scaled into [-1, 1], floats as stored, doubles
    // rounded to float. 0 at the end, on a read error, or when nothing is open.
    qint64 readFrames(float* out, qint64 count);

private:
    enum class Encoding { Unsigned8, Int16, Int24, Int32, Float32, Float64 };

    void reset();
    void decode(const char* bytes, qint64 count, float* out) const;

    QFile file_;
    Encoding encoding_ = Encoding::Int16;
    int rate_ = 0;
    int channels_ = 0;
    int blockAlign_ = 0;
    qint64 frames_ = 0;
    qint64 framesLeft_ = 0;
    std::vector<char> buffer_;
};
