#pragma once

#include <QFont>
#include <QString>

// Has fontconfig read its configuration and font caches on a worker thread,
// the work Qt otherwise does on the GUI thread when the first text is
// measured. Started before the application connects to the display, it goes
// on beside everything up to the window's map. With fewer than three cores,
// or without a thread to be had, Qt reads it when needed.
void StartReadingFontConfiguration();
// Waits for that reading to end, if it was started and has not been waited for:
// called before the first words are measured, so that Qt finds the
// configuration loaded instead of reading it a second time beside the worker.
void WaitForFontConfiguration();

// Maps the faces the layout was drawn for to free faces of close width, so that
// every text gets the room it was measured for. Call once, before any window.
void InstallFontSubstitutions();

// A font of the given face at a height in pixels (the layout's unit).
QFont PixelFont(const QString& family, int pixelHeight, bool bold = false);
