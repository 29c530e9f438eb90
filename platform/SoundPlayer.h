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

// Ends the process with exitCode, once everything of the program's own is
// closed, without running the destructors of static objects: those of the
// libraries the modules bring in run in no order we control, and one that tore
// down its audio connection there without its own lock used to abort the
// process on its way out. Standard output and error are flushed; under
// AddressSanitizer the leak check that exit would run is run here.
[[noreturn]] void EndProcess(int exitCode);

// Tests record which file each call asked for; nullptr restores real playback.
void SetSoundRecorderForTesting(std::function<void(const QString& path)> recorder);
