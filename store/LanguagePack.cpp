#include "LanguagePack.h"

#include "Error.h"

// Placeholder until the language pack loader lands.
void LoadLanguagePack(LanguageLines& lines, const QString&) { lines.clear(); }

const QString& LanguageLine(const LanguageLines& lines, qsizetype n) {
    if (n < 0 || n >= lines.size())
        throw SumquillError(QStringLiteral("List index out of bounds (%1)").arg(n));
    return lines[n];
}
