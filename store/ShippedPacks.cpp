/*
 * Maps the desktop's preferred interface languages to the language pack files in ShippedPacks, and
 * a pack file back to its languages; DefaultForUser uses this to choose the pack default when no
 * system preset exists.
 */
#include "ShippedPacks.h"

namespace {

// "pt-BR", "pt_BR" and "pt" all name Portuguese; "C" names no language.
QString LanguageCode(const QString& uiLanguage) {
    qsizetype end = 0;
    // Stops at the first non-letter, so "de-DE" gives "de"; a string starting with a non-letter
    // gives an empty code, which no pack lists.
    while (end < uiLanguage.size() && uiLanguage[end].isLetter())
        ++end;
    return uiLanguage.left(end).toLower();
}

const char* PackServing(const QString& language) {
    // Codes are split on blanks and matched exactly, so "no" finds norsk.lng; the first pack in
    // table order wins.
    for (const ShippedPack& pack : ShippedPacks)
        if (QString::fromLatin1(pack.languages).split(u' ').contains(language))
            return pack.fileName;
    return nullptr;
}

} // namespace

QString PackForLanguages(const QStringList& uiLanguages) {
    // Goes by the user's order: {"ja-JP", "nb-NO"} skips Japanese and returns "norsk.lng".
    for (const QString& uiLanguage : uiLanguages)
        if (const char* pack = PackServing(LanguageCode(uiLanguage)))
            return QString::fromLatin1(pack);
    return {};
}

QStringList LanguagesOfPack(const QString& fileName) {
    for (const ShippedPack& pack : ShippedPacks)
        if (fileName == QLatin1String(pack.fileName))
            return QString::fromLatin1(pack.languages).split(u' ');
    return {};
}

QString DefaultForUser(const SettingDefinition& setting, const QString& executableDirectory,
                       const QStringList& uiLanguages) {
    // The administrator's preset wins over the desktop's language too.
    if (std::optional<QString> preset = SystemSetting(SectionOf(setting), NameOf(setting)))
        return *preset;
    // Only the language pack setting looks at the locale; other settings, and languages without a
    // pack, fall through to DefaultText.
    if (setting.key == SettingKey::LanguagePack) {
        const QString pack = PackForLanguages(uiLanguages);
        if (!pack.isEmpty())
            return FileBesideProgram(executableDirectory, pack);
    }
    return DefaultText(setting, executableDirectory);
}
