#pragma once

#include <QString>
#include <functional>

// Plays a WAV file without waiting for it: the call returns at once, a new
// sound cuts off the one still playing, and a file that cannot be played gives
// the built-in default sound. One player serves the whole program; call it
// from the GUI thread. With no audio device it stays silent.
//
// The player lives in the sound module (libsumquill_sound.so beside the
// program), so start-up maps neither PulseAudio nor libsndfile.
// A sound asked for while the module is still loading plays once it is there;
// a later one takes its place. When the module cannot be loaded every sound is
// silent, and standard error says why once.
void PlaySoundFile(const QString& path);

// Loads the sound module in a worker thread and then connects to the audio
// server, so that the first sound need not wait for either. Called right after
// the main window is shown; PlaySoundFile() starts it too when it has not run.
void PrepareSound();

// Tests record which file each call asked for; nullptr restores real playback.
void SetSoundRecorderForTesting(std::function<void(const QString& path)> recorder);
