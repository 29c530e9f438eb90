#pragma once

// The entry points of the module "sound" (libsumquill_sound.so), declared once
// for the module that defines them and the player that loads them.

#include <QString>
#include <QtGlobal>

// Connects to the audio server; on the GUI thread, once.
extern "C" Q_DECL_EXPORT void sumquill_open_audio_output();
// Plays the file at `path`, cutting off the sound before it.
extern "C" Q_DECL_EXPORT void sumquill_play_sound(const QString& path);
