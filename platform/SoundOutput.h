#pragma once

#include <QString>

// The sound stack: libsndfile decodes, PulseAudio's client library plays. The
// program reaches it through PlaySoundFile() and the sound module; its tests
// link it directly. Call from the GUI thread.

// Makes the one player of the process and connects it to the audio server, so
// that the first sound need not wait for that.
void OpenAudioOutput();

// Plays a WAV file without waiting for it: the call returns at once, a new
// sound cuts off the one still playing, and a file that cannot be played gives
// the built-in default sound. With no audio device it stays silent.
void PlayThroughAudioOutput(const QString& path);
