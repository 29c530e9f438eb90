// The sound stack, loaded after the main window is shown (see SoundPlayer.cpp).

#include "SoundModule.h"

#include "SoundOutput.h"

void sumquill_open_audio_output() {
    OpenAudioOutput();
}

void sumquill_play_sound(const QString& path) {
    PlayThroughAudioOutput(path);
}
