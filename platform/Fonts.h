#pragma once

#include <QFont>
#include <QString>

// Maps the faces the layout was drawn for to free faces of close width, so that
// every text gets the room it was measured for. Call once, before any window.
void InstallFontSubstitutions();

// A font of the given face at a height in pixels (the layout's unit).
QFont PixelFont(const QString& family, int pixelHeight, bool bold = false);
