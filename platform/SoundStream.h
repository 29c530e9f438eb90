#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

// Why a file was not played; off unless QT_LOGGING_RULES asks for it.
Q_DECLARE_LOGGING_CATEGORY(lcSound)

// Interleaved 16-bit signed little-endian frames at a rate and channel count.
struct PcmFormat {
    int sampleRate = 0;
    int channels = 0;

    int bytesPerFrame() const { return channels * 2; }
    qint64 bytesForDuration(qint64 microseconds) const {
        return qint64(sampleRate) * microseconds / 1'000'000 * bytesPerFrame();
    }
    friend bool operator==(const PcmFormat&, const PcmFormat&) = default;
};

// The one format every sound is played in, whatever its file holds: CD quality,
// which every output plays well. A file's own format is never passed on, so a
// header claiming 1 Hz or a thousand channels cannot reach the audio server.
inline constexpr PcmFormat PlaybackFormat{44100, 2};

// Sample rates and channel counts outside these are a broken header, not a
// sound: the file gives the default sound instead.
inline constexpr int kLowestSampleRate = 1000;
inline constexpr int kHighestSampleRate = 384000;
inline constexpr int kMostChannels = 16;

// Turns float frames of any rate and channel count into 16-bit frames of
// another: channels copied or mixed, the rate changed by linear interpolation,
// samples clipped and encoded. Keeps its place between chunks.
class SampleConverter {
public:
    SampleConverter(int inRate, int inChannels, int outRate, int outChannels);
    QByteArray convert(const float* frames, qsizetype count);

private:
    void mapChannels(const float* frames, qsizetype count);
    void resample();
    static QByteArray encode(const std::vector<float>& samples);

    int inRate_;
    int inChannels_;
    int outRate_;
    int outChannels_;
    std::vector<float> mapped_;
    std::vector<float> resampled_;
    // Linear interpolation needs the frame before each chunk; position counts
    // from that frame.
    std::vector<float> previous_;
    double position_ = 1.0;
};

// One sound on its way from the decoding thread to the sink on the GUI thread.
// The decoder stays a few seconds ahead of playback and waits there, so memory
// stays small whatever the file's length.
class SoundStream {
public:
    // Decoding thread.
    void setFormat(const PcmFormat& format);
    // Waits while the stream is full; false once the sound has been cut off.
    bool push(QByteArray pcm);
    void finish();

    // GUI thread.
    PcmFormat format() const;
    qint64 read(char* data, qint64 maxSize);
    qint64 bytesAvailable() const;
    bool atEnd() const;
    void cancel();

    // Either thread.
    bool cancelled() const { return cancelled_; }

private:
    mutable std::mutex mutex_;
    std::condition_variable room_;
    PcmFormat format_;
    std::deque<QByteArray> chunks_;
    qsizetype headOffset_ = 0;
    qint64 queued_ = 0;
    qint64 limit_ = 0;
    bool finished_ = false;
    std::atomic<bool> cancelled_ = false;
};

// Decodes the file into the stream in the playback format, or the built-in
// ding when the file cannot be played or its header makes no sense. The stream
// ends with a quarter second of silence: the sink reports idle once the server
// has the data, not once it has been heard, and this way the sound's own end is
// never lost. `progress` is called on the decoding thread whenever the stream
// has news.
void DecodeSound(const QString& path, SoundStream& stream, const std::function<void()>& progress);
