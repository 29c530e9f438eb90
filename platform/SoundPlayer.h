#pragma once

#include <QString>
#include <functional>

// Plays a WAV file without waiting for it: the call returns at once, a new
// sound cuts off the one still playing, and a file that cannot be played gives
// the built-in default sound. One player serves the whole program; call it
// from the GUI thread. With no audio device it stays silent.
void PlaySoundFile(const QString& path);

// Tests record which file each call asked for; nullptr restores real playback.
void SetSoundRecorderForTesting(std::function<void(const QString& path)> recorder);
