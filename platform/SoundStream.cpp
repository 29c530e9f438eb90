#include "SoundStream.h"

#include "Files.h"
#include "SoundSynth.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sndfile.h>

Q_LOGGING_CATEGORY(lcSound, "sumquill.sound", QtWarningMsg)

namespace {
constexpr sf_count_t kChunkFrames = 4096;
constexpr qint64 kAheadMicroseconds = 3'000'000;
constexpr qint64 kTailMicroseconds = 250'000;

// Where frames come from: the file, or the built-in ding.
struct FrameSource {
    int rate = 0;
    int channels = 0;
    std::function<sf_count_t(float* frames, sf_count_t count)> read;
};

// Feeds the whole source into the stream. False when the source gave no frame
// at all, so that the caller can fall back on the ding.
bool Pump(const FrameSource& source, SoundStream& stream, const std::function<void()>& progress) {
    const PcmFormat format = PlaybackFormat;
    SampleConverter converter(source.rate, source.channels, format.sampleRate,
                              format.channels);
    std::vector<float> frames(static_cast<size_t>(kChunkFrames * source.channels));
    bool started = false;
    while (!stream.cancelled()) {
        const sf_count_t count = source.read(frames.data(), kChunkFrames);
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

bool PumpFile(const QString& path, SoundStream& stream, const std::function<void()>& progress) {
    // Only regular files: opening a pipe or a device could wait for ever.
    if (!IsExistingFile(path)) {
        qCDebug(lcSound) << path << "is not a file";
        return false;
    }
    SF_INFO info{};
    const std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(
        sf_open(QFile::encodeName(path).constData(), SFM_READ, &info), sf_close);
    if (!file) {
        qCDebug(lcSound) << path << sf_strerror(nullptr);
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
    FrameSource source{info.samplerate, info.channels, [&file](float* frames, sf_count_t count) {
                           return sf_readf_float(file.get(), frames, count);
                       }};
    const bool played = Pump(source, stream, progress);
    if (!played && !stream.cancelled())
        qCDebug(lcSound) << path << "gave no frames:" << sf_strerror(file.get());
    return played;
}

void PumpDefault(SoundStream& stream, const std::function<void()>& progress) {
    static const std::vector<float> ding = SynthesizeSound(SynthSound::DefaultDing);
    size_t position = 0;
    FrameSource source{kSynthSampleRate, 1, [&position](float* frames, sf_count_t count) {
                           const auto n = std::min(ding.size() - position, size_t(count));
                           std::copy_n(ding.begin() + qsizetype(position), n, frames);
                           position += n;
                           return sf_count_t(n);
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
