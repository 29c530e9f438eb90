#include "SoundOutput.h"

#include "SoundStream.h"

#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QPointer>
#include <QThreadPool>
#include <memory>

namespace {
// Long enough to ride out a busy GUI thread, which feeds the sink; cutting a
// sound off does not wait for it.
constexpr qint64 kSinkBufferMicroseconds = 300'000;

// What the sink pulls from: the stream the decoding thread fills. While the
// decoder is behind it reads nothing without being at its end, so the sink
// waits for readyRead instead of finishing.
class StreamDevice : public QIODevice {
public:
    StreamDevice(std::shared_ptr<SoundStream> stream, QObject* parent)
        : QIODevice(parent), stream_(std::move(stream)) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        return stream_->bytesAvailable() + QIODevice::bytesAvailable();
    }
    bool atEnd() const override { return stream_->atEnd(); }
    void announceData() { emit readyRead(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override { return stream_->read(data, maxSize); }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::shared_ptr<SoundStream> stream_;
};

// The one player of the process. Lives on the GUI thread, as does its sink
// (QAudioSink is not thread-safe); only decoding runs on the pool's threads.
class SoundPlayer : public QObject {
public:
    static SoundPlayer* instance();
    ~SoundPlayer() override;
    void open();
    void play(const QString& path);

private:
    SoundPlayer();
    void stopCurrent();
    void onProgress(const std::shared_ptr<SoundStream>& stream);
    void startSink(const std::shared_ptr<SoundStream>& stream);

    QThreadPool pool_;
    QAudioDevice output_;
    QAudioDevice sinkOutput_;
    std::shared_ptr<SoundStream> current_;
    std::shared_ptr<std::atomic<bool>> progressPosted_;
    QAudioSink* sink_ = nullptr;
    StreamDevice* device_ = nullptr;
};

QPointer<SoundPlayer>& Instance() {
    static QPointer<SoundPlayer> player;
    return player;
}

SoundPlayer* SoundPlayer::instance() {
    if (!Instance() && QCoreApplication::instance()) {
        Instance() = new SoundPlayer;
        // Gone while the application still stands: the sink needs its event
        // loop to close, and no decode may outlive the player.
        qAddPostRoutine([] { delete Instance().data(); });
    }
    return Instance();
}

SoundPlayer::SoundPlayer() {
    // A decode stuck on a slow disk must not hold up the next sound.
    pool_.setMaxThreadCount(4);
}

SoundPlayer::~SoundPlayer() {
    stopCurrent();
    delete sink_;
    pool_.waitForDone();
}

// Asking for the default output connects to the audio server the first time.
void SoundPlayer::open() {
    output_ = QMediaDevices::defaultAudioOutput();
}

void SoundPlayer::play(const QString& path) {
    stopCurrent();
    open();
    if (output_.isNull())
        return; // No audio device: silence, as with the sound switched off.
    auto stream = std::make_shared<SoundStream>();
    auto posted = std::make_shared<std::atomic<bool>>(false);
    current_ = stream;
    progressPosted_ = posted;
    pool_.start([this, stream, posted, path] {
        DecodeSound(path, *stream, [this, stream, posted] {
            // One queued call at a time is enough to wake the GUI thread.
            if (!posted->exchange(true))
                QMetaObject::invokeMethod(
                    this, [this, stream] { onProgress(stream); }, Qt::QueuedConnection);
        });
    });
}

void SoundPlayer::stopCurrent() {
    if (current_)
        current_->cancel();
    current_.reset();
    if (sink_)
        sink_->stop();
    // The sink reads no more once stopped.
    delete device_;
    device_ = nullptr;
}

void SoundPlayer::onProgress(const std::shared_ptr<SoundStream>& stream) {
    if (stream != current_)
        return; // an older sound, already cut off
    progressPosted_->store(false);
    if (device_)
        device_->announceData();
    else
        startSink(stream);
}

void SoundPlayer::startSink(const std::shared_ptr<SoundStream>& stream) {
    const QAudioFormat format = stream->format();
    if (!sink_ || sink_->format() != format || sinkOutput_ != output_) {
        // Later: the sink's destructor runs the event loop, and onProgress
        // must not be entered again from inside it.
        if (sink_)
            sink_->deleteLater();
        sink_ = new QAudioSink(output_, format, this);
        sinkOutput_ = output_;
    }
    // Qt 6.4 asks PulseAudio for the buffer it got last time, and the server
    // grants less each time; after a few dozen sounds it is too short to play
    // without gaps. A fixed request every time keeps it steady.
    sink_->setBufferSize(format.bytesForDuration(kSinkBufferMicroseconds));
    device_ = new StreamDevice(stream, this);
    sink_->start(device_);
    if (sink_->error() != QAudio::NoError) {
        // The server went away or refused the stream: stay silent.
        qCDebug(lcSound) << "the sink did not start:" << sink_->error();
        stopCurrent();
    }
}
} // namespace

void OpenAudioOutput() {
    if (SoundPlayer* player = SoundPlayer::instance())
        player->open();
}

void PlayThroughAudioOutput(const QString& path) {
    if (SoundPlayer* player = SoundPlayer::instance())
        player->play(path);
}
