#include "SoundOutput.h"

#include "SoundStream.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <memory>
#include <pulse/pulseaudio.h>

namespace {
// What the server holds ahead of what is heard: long enough to ride out a
// decoder that falls behind for a moment. Cutting a sound off does not wait
// for it.
constexpr qint64 kServerBufferMicroseconds = 300'000;
// Playback starts once this much is there, so a sound is heard at once.
constexpr qint64 kStartMicroseconds = 20'000;

// Holds the main loop's lock for a scope. Every call into PulseAudio from
// outside its own thread needs it; its callbacks run with it held.
class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) {
        pa_threaded_mainloop_lock(loop_);
    }
    ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

// The one player of the process, talking to the audio server through
// PulseAudio's client library (PipeWire serves it too). play() and open() come
// from the GUI thread; the server's callbacks run on the main loop's thread and
// the decoder's news on the pool's threads. Everything below the public calls
// runs with the main loop's lock held, which guards the context, the stream and
// the sound they play.
class SoundPlayer {
public:
    static SoundPlayer* instance();
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    void open();
    void play(const QString& path);

private:
    SoundPlayer();
    void connectContext();
    void startStream();
    void dropStream();
    void feed();
    void onDecoded(const std::shared_ptr<SoundStream>& sound);

    static void onContextState(pa_context* context, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onWritable(pa_stream* stream, size_t bytes, void* self);
    static void onDrained(pa_stream* stream, int success, void* self);

    QThreadPool pool_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    // The sound being played, or waiting for the server to be reached.
    std::shared_ptr<SoundStream> current_;
    bool draining_ = false;
};

SoundPlayer*& Instance() {
    static SoundPlayer* player = nullptr;
    return player;
}

SoundPlayer* SoundPlayer::instance() {
    if (!Instance() && QCoreApplication::instance()) {
        Instance() = new SoundPlayer;
        // Closed while the application still stands, so that no decode
        // outlives the player.
        qAddPostRoutine([] { delete std::exchange(Instance(), nullptr); });
    }
    return Instance();
}

SoundPlayer::SoundPlayer() {
    // A decode stuck on a slow disk must not hold up the next sound.
    pool_.setMaxThreadCount(4);
    loop_ = pa_threaded_mainloop_new();
    if (loop_ && pa_threaded_mainloop_start(loop_) < 0) {
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }
    if (!loop_)
        qCDebug(lcSound) << "no PulseAudio main loop: every sound is silent";
}

SoundPlayer::~SoundPlayer() {
    if (!loop_)
        return;
    {
        const LoopLock lock(loop_);
        if (current_)
            current_->cancel();
    }
    // Decoders may be waiting for the lock to report progress.
    pool_.waitForDone();
    {
        const LoopLock lock(loop_);
        dropStream();
        current_.reset();
        if (context_) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
    }
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

// Reaching the server takes a few round trips; done ahead, the first sound
// need not wait for them.
void SoundPlayer::open() {
    if (!loop_)
        return;
    const LoopLock lock(loop_);
    connectContext();
}

void SoundPlayer::play(const QString& path) {
    if (!loop_)
        return;
    auto sound = std::make_shared<SoundStream>();
    {
        const LoopLock lock(loop_);
        if (current_)
            current_->cancel();
        dropStream();
        current_ = sound;
        connectContext();
        if (context_ && pa_context_get_state(context_) == PA_CONTEXT_READY)
            startStream();
    }
    pool_.start(
        [this, sound, path] { DecodeSound(path, *sound, [this, sound] { onDecoded(sound); }); });
}

// A context that failed or was never made gets a new one: the server may have
// come back since.
void SoundPlayer::connectContext() {
    if (context_) {
        const pa_context_state_t state = pa_context_get_state(context_);
        if (state != PA_CONTEXT_FAILED && state != PA_CONTEXT_TERMINATED)
            return;
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    const QByteArray name = QCoreApplication::applicationName().toUtf8();
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), name.constData());
    if (!context_)
        return;
    pa_context_set_state_callback(context_, onContextState, this);
    // Never start an audio server of our own: the desktop has one, and a
    // second would fight it for the device.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        qCDebug(lcSound) << "cannot reach the audio server:"
                         << pa_strerror(pa_context_errno(context_));
}

void SoundPlayer::onContextState(pa_context* context, void* self) {
    auto* player = static_cast<SoundPlayer*>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        // A sound asked for while the server was being reached plays now.
        if (player->current_ && !player->stream_)
            player->startStream();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        qCDebug(lcSound) << "lost the audio server:" << pa_strerror(pa_context_errno(context));
        player->dropStream();
        break;
    default:
        break;
    }
}

void SoundPlayer::startStream() {
    const PcmFormat format = PlaybackFormat;
    const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, uint32_t(format.sampleRate),
                                      uint8_t(format.channels)};
    stream_ = pa_stream_new(context_, "sound", &sampleFormat, nullptr);
    if (!stream_) {
        qCDebug(lcSound) << "no stream:" << pa_strerror(pa_context_errno(context_));
        return;
    }
    draining_ = false;
    pa_stream_set_state_callback(stream_, onStreamState, this);
    pa_stream_set_write_callback(stream_, onWritable, this);
    pa_buffer_attr buffer{};
    buffer.maxlength = uint32_t(-1);
    buffer.tlength = uint32_t(format.bytesForDuration(kServerBufferMicroseconds));
    buffer.prebuf = uint32_t(format.bytesForDuration(kStartMicroseconds));
    buffer.minreq = uint32_t(-1);
    buffer.fragsize = uint32_t(-1);
    if (pa_stream_connect_playback(stream_, nullptr, &buffer, PA_STREAM_NOFLAGS, nullptr, nullptr) <
        0) {
        qCDebug(lcSound) << "the stream did not start:" << pa_strerror(pa_context_errno(context_));
        dropStream();
    }
}

// Cuts the sound off at once: the server drops what it still holds.
void SoundPlayer::dropStream() {
    if (!stream_)
        return;
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    if (pa_stream_get_state(stream_) == PA_STREAM_READY ||
        pa_stream_get_state(stream_) == PA_STREAM_CREATING)
        pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    draining_ = false;
}

void SoundPlayer::onStreamState(pa_stream* stream, void* self) {
    auto* player = static_cast<SoundPlayer*>(self);
    if (stream != player->stream_)
        return;
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        player->feed();
        break;
    case PA_STREAM_FAILED:
        qCDebug(lcSound) << "the stream failed:" << pa_strerror(pa_context_errno(player->context_));
        player->dropStream();
        break;
    default:
        break;
    }
}

void SoundPlayer::onWritable(pa_stream* stream, size_t, void* self) {
    auto* player = static_cast<SoundPlayer*>(self);
    if (stream == player->stream_)
        player->feed();
}

void SoundPlayer::onDecoded(const std::shared_ptr<SoundStream>& sound) {
    const LoopLock lock(loop_);
    if (sound == current_)
        feed();
}

// Hands the server as much as it has room for and the decoder has ready; once
// the sound is all there, lets it play out and then closes the stream.
void SoundPlayer::feed() {
    if (!stream_ || !current_ || draining_ || pa_stream_get_state(stream_) != PA_STREAM_READY)
        return;
    const size_t frameBytes = size_t(PlaybackFormat.bytesPerFrame());
    for (size_t room = pa_stream_writable_size(stream_); room >= frameBytes;) {
        void* buffer = nullptr;
        size_t size = room;
        if (pa_stream_begin_write(stream_, &buffer, &size) < 0 || !buffer)
            return;
        const qint64 read = current_->read(static_cast<char*>(buffer), qint64(size));
        if (read <= 0) {
            pa_stream_cancel_write(stream_);
            break;
        }
        if (pa_stream_write(stream_, buffer, size_t(read), nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return;
        room -= size_t(read);
    }
    if (current_->atEnd()) {
        draining_ = true;
        if (pa_operation* drain = pa_stream_drain(stream_, onDrained, this))
            pa_operation_unref(drain);
    }
}

void SoundPlayer::onDrained(pa_stream* stream, int, void* self) {
    auto* player = static_cast<SoundPlayer*>(self);
    if (stream != player->stream_)
        return;
    player->dropStream();
    player->current_.reset();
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
