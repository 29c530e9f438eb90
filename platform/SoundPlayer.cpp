#include "SoundPlayer.h"

// Placeholder until the real player lands.
namespace {
std::function<void(const QString&)>& Recorder() {
    static std::function<void(const QString&)> recorder;
    return recorder;
}
} // namespace

void PlaySoundFile(const QString& path) {
    if (Recorder())
        Recorder()(path);
}

void SetSoundRecorderForTesting(std::function<void(const QString&)> recorder) {
    Recorder() = std::move(recorder);
}
