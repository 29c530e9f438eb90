#pragma once

#include "SettingsTable.h"

#include <QString>
#include <QStringList>
#include <array>

// The language packs that ship beside the program and the languages each one
// serves: the one list of which file is which language.
struct ShippedPack {
    const char* fileName;
    // ISO 639 codes, the pack's own first, separated by blanks.
    const char* languages;
};

inline constexpr std::array<ShippedPack, 19> ShippedPacks{{
    {"english.lng", "en"},
    {"deutsch.lng", "de"},
    {"francais.lng", "fr"},
    {"espanol.lng", "es"},
    {"italiano.lng", "it"},
    {"nederlands.lng", "nl"},
    {"turkce.lng", "tr"},
    // Brazilian Portuguese, which a child in Portugal reads more easily than English.
    {"portugues.lng", "pt"},
    {"polski.lng", "pl"},
    {"svenska.lng", "sv"},
    {"dansk.lng", "da"},
    // Bokmål; Nynorsk schools teach it too, and "no" is the old code for both.
    {"norsk.lng", "nb nn no"},
    {"suomi.lng", "fi"},
    {"cestina.lng", "cs"},
    {"russkiy.lng", "ru"},
    {"ukrainska.lng", "uk"},
    {"ellinika.lng", "el"},
    {"romana.lng", "ro"},
    {"magyar.lng", "hu"},
}};

// The file name of the pack for the first language of `uiLanguages` that a
// shipped pack serves, taken in the order given (the user's preferred first, as
// from QLocale::uiLanguages: "de-DE", "pt_BR", "nb"); empty when none does.
QString PackForLanguages(const QStringList& uiLanguages);

// The languages the shipped pack named FILENAME ("deutsch.lng") serves, its
// own first; none for a file that is no shipped pack.
QStringList LanguagesOfPack(const QString& fileName);

// What a setting starts as for a user whose languages are `uiLanguages`: the
// program's default, except that the language pack is the shipped pack of the
// user's language where one ships. A first start seeds this, and Restore
// defaults in the settings dialog offers it, so that neither turns a German
// child's program into English.
QString DefaultForUser(const SettingDefinition& setting, const QString& executableDirectory,
                       const QStringList& uiLanguages);
