#pragma once

#include "Product.h"
#include "SettingsStore.h"

#include <QString>
#include <array>

// Every setting of the program, defined once: start-up seeding, the windows,
// the settings dialog and its restore-defaults button all read this table
// through the typed definitions below; no setting is named anywhere else.

inline constexpr const char* InterfaceSection = "Interface";
inline constexpr const char* StatsSection = "Stats";
inline constexpr const char* QuizSection = "Quiz";

enum class DefaultKind {
    Text,              // the default is the text itself
    FileBesideProgram, // the default is a file of that name beside the executable
};

struct SettingDefinition {
    const char* section;
    const char* name;
    const char* defaultValue;
    DefaultKind kind;
};

// In the order start-up seeds them. The FileBesideProgram entries, in this
// order, are also the paths that start-up repairs.
inline constexpr std::array<SettingDefinition, 19> SeededSettings{{
    {InterfaceSection, "Caption", SUMQUILL_PRODUCT, DefaultKind::Text},
    {InterfaceSection, "Animated Buttons", "Yes", DefaultKind::Text},
    {InterfaceSection, "Play Sounds", "Yes", DefaultKind::Text},
    {InterfaceSection, "Background Image", "bg.bmp", DefaultKind::FileBesideProgram},
    {InterfaceSection, "Language Pack", "english.lng", DefaultKind::FileBesideProgram},
    {InterfaceSection, "Sound1", "wind.wav", DefaultKind::FileBesideProgram},
    {InterfaceSection, "Sound2", "elevator.wav", DefaultKind::FileBesideProgram},
    {InterfaceSection, "Sound3", "fall.wav", DefaultKind::FileBesideProgram},
    {InterfaceSection, "Sound4", "wrong.wav", DefaultKind::FileBesideProgram},
    {InterfaceSection, "Sound5", "correct.wav", DefaultKind::FileBesideProgram},
    {InterfaceSection, "Sound6", "next.wav", DefaultKind::FileBesideProgram},
    {InterfaceSection, "Text Foreground Color", "$00FFFFFF", DefaultKind::Text},
    {InterfaceSection, "Text Background Color", "$00000000", DefaultKind::Text},
    {InterfaceSection, "Correct Foreground Color", "$0000FF00", DefaultKind::Text},
    {InterfaceSection, "Correct Background Color", "$00000000", DefaultKind::Text},
    {InterfaceSection, "Wrong Foreground Color", "$000000FF", DefaultKind::Text},
    {InterfaceSection, "Wrong Background Color", "$00000000", DefaultKind::Text},
    {StatsSection, "Correct", "0", DefaultKind::Text},
    {StatsSection, "Wrong", "0", DefaultKind::Text},
}};

// Each setting by what it is, for the code that reads or writes it.
namespace Setting {
inline constexpr const SettingDefinition& Caption = SeededSettings[0];
inline constexpr const SettingDefinition& AnimatedButtons = SeededSettings[1];
inline constexpr const SettingDefinition& PlaySounds = SeededSettings[2];
inline constexpr const SettingDefinition& BackgroundImage = SeededSettings[3];
// A first start seeds it with the pack of the desktop's language; its default
// is what a pack that has gone missing is set back to.
inline constexpr const SettingDefinition& LanguagePack = SeededSettings[4];
// Sound1 to Sound6, by what each is heard for.
inline constexpr const SettingDefinition& IntroSound = SeededSettings[5];
inline constexpr const SettingDefinition& SlideOutSound = SeededSettings[6];
inline constexpr const SettingDefinition& DropInSound = SeededSettings[7];
inline constexpr const SettingDefinition& WrongSound = SeededSettings[8];
inline constexpr const SettingDefinition& CorrectSound = SeededSettings[9];
inline constexpr const SettingDefinition& QuestionSound = SeededSettings[10];
inline constexpr const SettingDefinition& TextColour = SeededSettings[11];
inline constexpr const SettingDefinition& TextShadowColour = SeededSettings[12];
inline constexpr const SettingDefinition& CorrectColour = SeededSettings[13];
inline constexpr const SettingDefinition& CorrectShadowColour = SeededSettings[14];
inline constexpr const SettingDefinition& WrongColour = SeededSettings[15];
inline constexpr const SettingDefinition& WrongShadowColour = SeededSettings[16];
// The lifetime answer counters.
inline constexpr const SettingDefinition& CorrectCount = SeededSettings[17];
inline constexpr const SettingDefinition& WrongCount = SeededSettings[18];
} // namespace Setting

// "SpinEdit1" to "SpinEdit12" of the "Quiz" section, written all together.
inline constexpr std::array<const char*, 12> QuizSpinEditDefaults{"0",  "0",  "0", "0", "10", "10",
                                                                  "10", "10", "0", "0", "0",  "0"};

inline QString QuizSpinEditName(int number) {
    return QStringLiteral("SpinEdit%1").arg(number);
}

inline QString SectionOf(const SettingDefinition& setting) {
    return QString::fromLatin1(setting.section);
}

inline QString NameOf(const SettingDefinition& setting) {
    return QString::fromLatin1(setting.name);
}

// A default file path: the executable directory, "/" and the file name.
inline QString FileBesideProgram(const QString& executableDirectory, const QString& fileName) {
    return executableDirectory + u'/' + fileName;
}

inline QString DefaultText(const SettingDefinition& setting, const QString& executableDirectory) {
    const QString value = QString::fromLatin1(setting.defaultValue);
    return setting.kind == DefaultKind::FileBesideProgram
               ? FileBesideProgram(executableDirectory, value)
               : value;
}

// A setting read and written by its definition.
inline QString ReadSetting(SettingsStore& store, const SettingDefinition& setting) {
    return ReadSetting(store, SectionOf(setting), NameOf(setting));
}

inline void WriteSetting(SettingsStore& store, const SettingDefinition& setting,
                         const QString& text) {
    WriteSetting(store, SectionOf(setting), NameOf(setting), text);
}

// A switch is on only when it holds exactly "Yes".
inline bool SwitchIsOn(SettingsStore& store, const SettingDefinition& setting) {
    return ReadSetting(store, setting) == u"Yes";
}

// The grown-ups' gate. Not seeded and not among the defaults that the settings
// dialog restores: the gate is off until a grown-up sets a PIN, and stays as
// set whatever a child restores.
inline constexpr const char* GrownUpsSection = "Grown-ups";

namespace Setting {
// The PIN's slow salted hash as crypto_pwhash_str writes it; empty: no gate.
inline constexpr SettingDefinition GrownUpPin{GrownUpsSection, "PIN", "", DefaultKind::Text};
// Wrong PINs typed since the last right one, and when the last of them was
// typed (UTC, ISO 8601), so that the pause they earn outlasts the dialog and
// the program.
inline constexpr SettingDefinition WrongPinTries{GrownUpsSection, "Wrong PIN Tries", "0",
                                                 DefaultKind::Text};
inline constexpr SettingDefinition LastWrongPin{GrownUpsSection, "Last Wrong PIN", "",
                                                DefaultKind::Text};
} // namespace Setting
