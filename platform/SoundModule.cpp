// The entry points of libsumquill_sound.so, the sound stack loaded after the
// main window is shown (see SoundPlayer.cpp).

#include "SoundOutput.h"

#include <QtGlobal>

extern "C" {
Q_DECL_EXPORT void sumquill_open_audio_output() {
    OpenAudioOutput();
}

Q_DECL_EXPORT void sumquill_play_sound(const QString& path) {
    PlayThroughAudioOutput(path);
}
}
