#pragma once

#include "ColourText.h"

#include <QColor>
#include <QPalette>

// The colour to draw with. System colours (top byte FF) are looked up in the
// palette, "clDefault" is the palette's text colour and "clNone" is transparent.
QColor ToQColor(ColourValue value, const QPalette& palette);
QColor ToQColor(ColourValue value);
