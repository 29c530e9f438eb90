// Reading a pack's lines with the built-in English ones behind them.
#include "PackLines.h"

#include <QRegularExpression>

#include <QFile>

namespace {

// Read once, on the first call, from the program's resource. If the resource cannot be opened, the
// list stays empty and every fallback gives an empty string.
const LanguageLines& BuiltInLines() {
    static const LanguageLines lines = [] {
        QFile file(QStringLiteral(":/sumquill/english.lng"));
        return file.open(QIODevice::ReadOnly) ? ParseLanguagePack(file.readAll()) : LanguageLines();
    }();
    return lines;
}

} // namespace

// A pack line wins even when it is empty. A negative n, or an n past both lists, gives an empty
// string.
QString LineOrBuiltIn(const LanguageLines& lines, int n) {
    if (n >= 0 && n < lines.size())
        return lines[n];
    const LanguageLines& builtIn = BuiltInLines();
    return n >= 0 && n < builtIn.size() ? builtIn[n] : QString();
}

void CheckPackLength(const LanguageLines& lines, int lastLineRead) {
    // Asks for index lines.size(), the first missing line, only to raise LanguageLine's error: a
    // 40-line pack with lastLineRead 40 throws for 40.
    if (lines.size() <= lastLineRead)
        LanguageLine(lines, lines.size());
}

QString SpokenText(const QString& text) {
    static const QRegularExpression clock(QStringLiteral("(\\d):(\\d)"));
    static const QRegularExpression label(QStringLiteral("\\s*:(\\s+|$)"));
    QString spoken = text;
    spoken.replace(clock, QStringLiteral("\\1 \\2"));
    spoken.replace(label, QStringLiteral(", "));
    return spoken;
}

// Only the second word decides: "6 + 5 = ?" splits into five parts, "+" is index 0, and Sums[0]
// gets "6" and "5".
QString SpokenSum(const LanguageLines& lines, const QString& sum) {
    const QStringList parts = sum.split(u' ');
    if (parts.size() < 3)
        return sum;
    const qsizetype operation = QStringList{"+", "-", "x", ":"}.indexOf(parts[1]);
    if (operation < 0)
        return sum;
    return LineOrBuiltIn(lines, PackLine::Spoken::Sums[operation]).arg(parts[0], parts[2]);
}
