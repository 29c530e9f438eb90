#pragma once

#include <QFont>
#include <QString>

#include <thread>

// Has fontconfig read its configuration and font caches on a worker thread,
// the work Qt otherwise does on the GUI thread when the first text is
// measured (a third of all the work before the first window). Started before
// the application connects to the display, it is done by the time the first
// window measures its words; join the thread before that (it joins itself
// when it goes out of scope). Not joinable when no thread could be started.
std::jthread StartReadingFontConfiguration();

// Maps the faces the layout was drawn for to free faces of close width, so that
// every text gets the room it was measured for. Call once, before any window.
void InstallFontSubstitutions();

// A font of the given face at a height in pixels (the layout's unit).
QFont PixelFont(const QString& family, int pixelHeight, bool bold = false);
