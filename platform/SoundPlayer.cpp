/*
 * Loads the sound module on a worker thread and routes PlaySoundFile() calls to it. PrepareSound()
 * marks the module as loading and resolves both entry points off the GUI thread. It then posts the
 * result back through the event loop to Loaded(), which opens the audio output, keeps the play
 * entry and plays whatever sound was asked for meanwhile. All module state sits in one
 * function-local struct that only the GUI thread touches. A recorder set by a test takes every
 * call before the module is looked at.
 */
#include "SoundPlayer.h"

#include "Error.h"
#include "Modules.h"
#include "SoundModule.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <cstdio>
#include <optional>
#include <utility>

namespace {
using OpenEntry = decltype(sumquill_open_audio_output);
using PlayEntry = decltype(sumquill_play_sound);

// The state only moves forward: NotLoaded, then Loading, then Ready or Failed. Failed is never
// retried, because PrepareSound() returns unless the state is NotLoaded.
enum class ModuleState { NotLoaded, Loading, Ready, Failed };

// GUI thread only: the worker hands its result over through the event loop.
struct SoundModule {
    ModuleState state = ModuleState::NotLoaded;
    PlayEntry* play = nullptr;
    // Holds only the latest path, so a second request while loading overwrites the first.
    std::optional<QString> pending;
};

SoundModule& Module() {
    static SoundModule module;
    return module;
}

std::function<void(const QString&)>& Recorder() {
    static std::function<void(const QString&)> recorder;
    return recorder;
}

// Runs on the application's thread through the queued call. A missing entry point fails the module
// for good and drops the pending sound, so the message is printed only once.
void Loaded(OpenEntry* open, PlayEntry* play, const QString& error) {
    SoundModule& module = Module();
    if (!open || !play) {
        module.state = ModuleState::Failed;
        module.pending.reset();
        std::fprintf(stderr, "Sumquill plays no sounds: %s\n", qPrintable(error));
        return;
    }
    // The output is opened before the pending sound plays, so that sound goes through a player
    // that is already connecting.
    open();
    module.play = play;
    module.state = ModuleState::Ready;
    if (module.pending)
        play(*std::exchange(module.pending, std::nullopt));
}
} // namespace

void PrepareSound() {
    SoundModule& module = Module();
    QCoreApplication* const app = QCoreApplication::instance();
    // Without an application there is no event loop to post the result to. The state stays
    // NotLoaded, so a later call can try again.
    if (module.state != ModuleState::NotLoaded || !app)
        return;
    module.state = ModuleState::Loading;
    // Mapping the libraries takes longer than a frame; the GUI thread goes on
    // drawing meanwhile.
    QThreadPool::globalInstance()->start([app] {
        OpenEntry* open = nullptr;
        PlayEntry* play = nullptr;
        QString error;
        try {
            const QString name = QStringLiteral("sound");
            open = SUMQUILL_MODULE_ENTRY(name, sumquill_open_audio_output);
            play = SUMQUILL_MODULE_ENTRY(name, sumquill_play_sound);
        } catch (const SumquillError& failure) {
            error = failure.message();
        }
        QMetaObject::invokeMethod(
            app, [open, play, error] { Loaded(open, play, error); }, Qt::QueuedConnection);
    });
}

void PlaySoundFile(const QString& path) {
    if (Recorder()) {
        Recorder()(path);
        return;
    }
    SoundModule& module = Module();
    // PrepareSound() sets Loading before it returns, so the branches below queue this path rather
    // than dropping it.
    if (module.state == ModuleState::NotLoaded)
        PrepareSound();
    if (module.state == ModuleState::Ready)
        module.play(path);
    else if (module.state == ModuleState::Loading)
        module.pending = path;
}

void SetSoundRecorderForTesting(std::function<void(const QString&)> recorder) {
    Recorder() = std::move(recorder);
}
