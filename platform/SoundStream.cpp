#include "SoundStream.h"

#include "Files.h"
#include "SoundSynth.h"
#include "WavFile.h"

#include <QFile>
#include <QLibrary>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sndfile.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSound, "sumquill.sound", QtWarningMsg)

namespace {
constexpr qint64 kChunkFrames = 4096;
constexpr qint64 kAheadMicroseconds = 3'000'000;
constexpr qint64 kTailMicroseconds = 250'000;

// Where frames come from: the file, or the built-in ding.
struct FrameSource {
    int rate = 0;
    int channels = 0;
    std::function<qint64(float* frames, qint64 count)> read;
};

// libsndfile, for every file our own reader leaves (other codecs, other
// containers, odd headers), looked up the first time such a file comes. While
// only plain WAV files play, as the program's own sounds are, none of its
// decoding runs and none of its pages are read in (PulseAudio's library maps
// it, so its file is there already; on its own it would be loaded then).
struct Sndfile {
    decltype(&sf_open_fd) open = nullptr;
    decltype(&sf_readf_float) readFloat = nullptr;
    decltype(&sf_close) close = nullptr;
    decltype(&sf_strerror) error = nullptr;
    QString missing; // why it could not be had
};

const Sndfile& LoadSndfile() {
    static const Sndfile loaded = [] {
        Sndfile sndfile;
        // Kept loaded for the rest of the run.
        QLibrary library(QStringLiteral("sndfile"), 1);
        if (!library.load()) {
            sndfile.missing = library.errorString();
            return sndfile;
        }
        sndfile.open = reinterpret_cast<decltype(&sf_open_fd)>(library.resolve("sf_open_fd"));
        sndfile.readFloat =
            reinterpret_cast<decltype(&sf_readf_float)>(library.resolve("sf_readf_float"));
        sndfile.close = reinterpret_cast<decltype(&sf_close)>(library.resolve("sf_close"));
        sndfile.error = reinterpret_cast<decltype(&sf_strerror)>(library.resolve("sf_strerror"));
        if (!sndfile.open || !sndfile.readFloat || !sndfile.close || !sndfile.error) {
            sndfile = Sndfile{};
            sndfile.missing = library.errorString();
        }
        return sndfile;
    }();
    return loaded;
}

// Feeds the whole source into the stream. False when the source gave no frame
// at all, so that the caller can fall back on the ding.
bool Pump(const FrameSource& source, SoundStream& stream, const std::function<void()>& progress) {
    const PcmFormat format = PlaybackFormat;
    SampleConverter converter(source.rate, source.channels, format.sampleRate, format.channels);
    std::vector<float> frames(static_cast<size_t>(kChunkFrames * source.channels));
    bool started = false;
    while (!stream.cancelled()) {
        const qint64 count = source.read(frames.data(), kChunkFrames);
        if (count <= 0)
            break;
        if (!started) {
            stream.setFormat(format);
            started = true;
        }
        if (!stream.push(converter.convert(frames.data(), count)))
            return true;
        progress();
    }
    if (!started)
        return false;
    QByteArray tail(format.bytesForDuration(kTailMicroseconds), char(0));
    stream.push(std::move(tail));
    stream.finish();
    progress();
    return true;
}

bool PumpWithSndfile(const QString& path, SoundStream& stream,
                     const std::function<void()>& progress) {
    // libsndfile is handed the file, never the path: it would open a FIFO or a
    // device as readily as a file.
    const int fd = OpenRegularFileForReading(path);
    if (fd < 0) {
        qCDebug(lcSound) << path << "is not a regular file";
        return false;
    }
    const Sndfile& sndfile = LoadSndfile();
    if (!sndfile.open) {
        ::close(fd);
        qCDebug(lcSound) << path << "needs libsndfile, which cannot be loaded:" << sndfile.missing;
        return false;
    }
    SF_INFO info{};
    // Closes the descriptor with the file, or at once when it fails.
    const std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(
        sndfile.open(fd, SFM_READ, &info, SF_TRUE), sndfile.close);
    if (!file) {
        qCDebug(lcSound) << path << sndfile.error(nullptr);
        return false;
    }
    if (info.frames <= 0) {
        qCDebug(lcSound) << path << "holds no sound";
        return false;
    }
    if (info.samplerate < kLowestSampleRate || info.samplerate > kHighestSampleRate ||
        info.channels < 1 || info.channels > kMostChannels) {
        qCDebug(lcSound) << path << "claims" << info.samplerate << "Hz and" << info.channels
                         << "channels";
        return false;
    }
    FrameSource source{info.samplerate, info.channels,
                       [&file, &sndfile](float* frames, qint64 count) {
                           return qint64(sndfile.readFloat(file.get(), frames, count));
                       }};
    const bool played = Pump(source, stream, progress);
    if (!played && !stream.cancelled())
        qCDebug(lcSound) << path << "gave no frames:" << sndfile.error(file.get());
    return played;
}

bool PumpFile(const QString& path, SoundStream& stream, const std::function<void()>& progress) {
    // The reader takes only regular files, and vouches for what it opens: a
    // rate and channels the converter takes, and at least one whole frame.
    WavFile wav;
    if (wav.open(path) != WavFile::Opened::Yes)
        return PumpWithSndfile(path, stream, progress);
    FrameSource source{wav.sampleRate(), wav.channels(), [&wav](float* frames, qint64 count) {
                           return wav.readFrames(frames, count);
                       }};
    const bool played = Pump(source, stream, progress);
    if (!played && !stream.cancelled())
        qCDebug(lcSound) << path << "gave no frames";
    return played;
}

void PumpDefault(SoundStream& stream, const std::function<void()>& progress) {
    static const std::vector<float> ding = SynthesizeSound(SynthSound::DefaultDing);
    size_t position = 0;
    FrameSource source{kSynthSampleRate, 1, [&position](float* frames, qint64 count) {
                           const auto n = std::min(ding.size() - position, size_t(count));
                           std::copy_n(ding.begin() + qsizetype(position), n, frames);
                           position += n;
                           return qint64(n);
                       }};
    Pump(source, stream, progress);
}
} // namespace

SampleConverter::SampleConverter(int inRate, int inChannels, int outRate, int outChannels)
    : inRate_(inRate), inChannels_(inChannels), outRate_(outRate), outChannels_(outChannels),
      previous_(size_t(outChannels_), 0.0f) {}

QByteArray SampleConverter::convert(const float* frames, qsizetype count) {
    mapChannels(frames, count);
    if (inRate_ == outRate_)
        return encode(mapped_);
    resample();
    return encode(resampled_);
}

void SampleConverter::mapChannels(const float* frames, qsizetype count) {
    mapped_.resize(size_t(count * outChannels_));
    if (inChannels_ == outChannels_) {
        std::copy_n(frames, count * outChannels_, mapped_.begin());
        return;
    }
    // Different layouts: every output channel gets the mix of all inputs.
    for (qsizetype f = 0; f < count; ++f) {
        float sum = 0.0f;
        for (int c = 0; c < inChannels_; ++c)
            sum += frames[f * inChannels_ + c];
        std::fill_n(mapped_.begin() + f * outChannels_, outChannels_, sum / float(inChannels_));
    }
}

void SampleConverter::resample() {
    const double step = double(inRate_) / double(outRate_);
    const auto available = qsizetype(mapped_.size()) / outChannels_;
    // Frame i of the chunk sits at position i + 1; position 0 is previous_.
    auto frame = [&](qsizetype at, int channel) {
        return at == 0 ? previous_[size_t(channel)]
                       : mapped_[size_t((at - 1) * outChannels_ + channel)];
    };
    resampled_.clear();
    while (position_ < double(available)) {
        const auto at = qsizetype(position_);
        const auto fraction = float(position_ - double(at));
        for (int c = 0; c < outChannels_; ++c)
            resampled_.push_back(frame(at, c) + (frame(at + 1, c) - frame(at, c)) * fraction);
        position_ += step;
    }
    position_ -= double(available);
    if (available > 0)
        std::copy_n(mapped_.end() - outChannels_, outChannels_, previous_.begin());
}

QByteArray SampleConverter::encode(const std::vector<float>& samples) {
    QByteArray bytes(qsizetype(samples.size() * sizeof(qint16)), Qt::Uninitialized);
    char* out = bytes.data();
    for (float sample : samples) {
        // A float file may hold NaN, which has no integer to become.
        if (std::isnan(sample))
            sample = 0.0f;
        const auto v = qint16(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
        std::memcpy(out, &v, sizeof v);
        out += sizeof v;
    }
    return bytes;
}

void SoundStream::setFormat(const PcmFormat& format) {
    const std::lock_guard lock(mutex_);
    format_ = format;
    limit_ = format.bytesForDuration(kAheadMicroseconds);
}

bool SoundStream::push(QByteArray pcm) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return cancelled_ || queued_ < limit_; });
    if (cancelled_)
        return false;
    queued_ += pcm.size();
    chunks_.push_back(std::move(pcm));
    return true;
}

void SoundStream::finish() {
    const std::lock_guard lock(mutex_);
    finished_ = true;
}

PcmFormat SoundStream::format() const {
    const std::lock_guard lock(mutex_);
    return format_;
}

qint64 SoundStream::read(char* data, qint64 maxSize) {
    const std::lock_guard lock(mutex_);
    // Whole frames only, so that a chunk boundary never splits a sample.
    const int frameBytes = std::max(1, format_.bytesPerFrame());
    qint64 wanted = std::min(maxSize, queued_) / frameBytes * frameBytes;
    qint64 done = 0;
    while (done < wanted) {
        const QByteArray& head = chunks_.front();
        const qint64 n = std::min(wanted - done, head.size() - headOffset_);
        std::memcpy(data + done, head.constData() + headOffset_, size_t(n));
        done += n;
        headOffset_ += n;
        if (headOffset_ == head.size()) {
            chunks_.pop_front();
            headOffset_ = 0;
        }
    }
    queued_ -= done;
    room_.notify_all();
    return done;
}

qint64 SoundStream::bytesAvailable() const {
    const std::lock_guard lock(mutex_);
    return queued_;
}

bool SoundStream::atEnd() const {
    const std::lock_guard lock(mutex_);
    return finished_ && queued_ == 0;
}

void SoundStream::cancel() {
    {
        const std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    room_.notify_all();
}

void DecodeSound(const QString& path, SoundStream& stream, const std::function<void()>& progress) {
    if (!PumpFile(path, stream, progress) && !stream.cancelled())
        PumpDefault(stream, progress);
}
