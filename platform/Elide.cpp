#include "Elide.h"

#include <QFontMetrics>
#include <QStringList>

namespace {
// No character of any font we use is narrower than a pixel, bar the invisible
// ones: a prefix this long holds more than the width can show.
qsizetype Bound(int width) {
    return qsizetype(width) * 2 + 16;
}
} // namespace

QString ElidedText(const QString& text, const QFont& font, int width) {
    const QFontMetrics metrics(font);
    if (text.size() <= Bound(width))
        return metrics.elidedText(text, Qt::ElideRight, width);
    QString prefix = text.left(Bound(width));
    if (prefix.back().isHighSurrogate())
        prefix.chop(1);
    const QString elided = metrics.elidedText(prefix, Qt::ElideRight, width);
    // A prefix of invisible characters fits whole, yet the text goes on.
    return elided == prefix ? prefix + QChar(0x2026) : elided;
}

QString ElidedText(const QString& text, const QFont& font, int width, int lines) {
    // Split no further than the lines there is room for.
    QStringList parts = text.split(u'\n');
    const bool cut = parts.size() > lines;
    if (cut)
        parts.resize(lines);
    for (QString& part : parts)
        part = ElidedText(part, font, width * lines);
    if (cut)
        parts.back() += QChar(0x2026);
    return parts.join(u'\n');
}
