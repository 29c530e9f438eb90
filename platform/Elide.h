#pragma once

#include <QFont>
#include <QString>

// What of `text` fits on one line `width` pixels wide in `font`, cut with an
// ellipsis where it does not fit. Only a bounded prefix is ever measured, so a
// pack line of any length costs what a line a few times the width costs: Qt
// lays out the whole of a text it is given, more than once in charts. Where
// the elided text is shown, the whole text goes to the screen reader.
QString ElidedText(const QString& text, const QFont& font, int width);

// The same for text wrapped over up to `lines` lines of `width`: each line of
// `text` (split at line feeds) keeps what fits in that much room.
QString ElidedText(const QString& text, const QFont& font, int width, int lines);
