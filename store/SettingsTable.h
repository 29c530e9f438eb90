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

namespace Setting {
inline constexpr SettingDefinition Caption{InterfaceSection, "Caption", SUMQUILL_PRODUCT,
                                           DefaultKind::Text};
inline constexpr SettingDefinition AnimatedButtons{InterfaceSection, "Animated Buttons", "Yes",
                                                   DefaultKind::Text};
inline constexpr SettingDefinition PlaySounds{InterfaceSection, "Play Sounds", "Yes",
                                              DefaultKind::Text};
inline constexpr SettingDefinition BackgroundImage{InterfaceSection, "Background Image", "bg.bmp",
                                                   DefaultKind::FileBesideProgram};
inline constexpr SettingDefinition LanguagePack{InterfaceSection, "Language Pack", "english.lng",
                                                DefaultKind::FileBesideProgram};
// Sound1 to Sound6, by what each is heard for.
inline constexpr SettingDefinition IntroSound{InterfaceSection, "Sound1", "wind.wav",
                                              DefaultKind::FileBesideProgram};
inline constexpr SettingDefinition SlideOutSound{InterfaceSection, "Sound2", "elevator.wav",
                                                 DefaultKind::FileBesideProgram};
inline constexpr SettingDefinition DropInSound{InterfaceSection, "Sound3", "fall.wav",
                                               DefaultKind::FileBesideProgram};
inline constexpr SettingDefinition WrongSound{InterfaceSection, "Sound4", "wrong.wav",
                                              DefaultKind::FileBesideProgram};
inline constexpr SettingDefinition CorrectSound{InterfaceSection, "Sound5", "correct.wav",
                                                DefaultKind::FileBesideProgram};
inline constexpr SettingDefinition QuestionSound{InterfaceSection, "Sound6", "next.wav",
                                                 DefaultKind::FileBesideProgram};
inline constexpr SettingDefinition TextColour{InterfaceSection, "Text Foreground Color",
                                              "$00FFFFFF", DefaultKind::Text};
inline constexpr SettingDefinition TextShadowColour{InterfaceSection, "Text Background Color",
                                                    "$00000000", DefaultKind::Text};
inline constexpr SettingDefinition CorrectColour{InterfaceSection, "Correct Foreground Color",
                                                 "$0000FF00", DefaultKind::Text};
inline constexpr SettingDefinition CorrectShadowColour{InterfaceSection, "Correct Background Color",
                                                       "$00000000", DefaultKind::Text};
inline constexpr SettingDefinition WrongColour{InterfaceSection, "Wrong Foreground Color",
                                               "$000000FF", DefaultKind::Text};
inline constexpr SettingDefinition WrongShadowColour{InterfaceSection, "Wrong Background Color",
                                                     "$00000000", DefaultKind::Text};
// The lifetime answer counters.
inline constexpr SettingDefinition CorrectCount{StatsSection, "Correct", "0", DefaultKind::Text};
inline constexpr SettingDefinition WrongCount{StatsSection, "Wrong", "0", DefaultKind::Text};
} // namespace Setting

// In the order start-up seeds them. The FileBesideProgram entries, in this
// order, are also the paths that start-up repairs.
inline constexpr std::array<SettingDefinition, 19> SeededSettings{{
    Setting::Caption,          Setting::AnimatedButtons,   Setting::PlaySounds,
    Setting::BackgroundImage,  Setting::LanguagePack,      Setting::IntroSound,
    Setting::SlideOutSound,    Setting::DropInSound,       Setting::WrongSound,
    Setting::CorrectSound,     Setting::QuestionSound,     Setting::TextColour,
    Setting::TextShadowColour, Setting::CorrectColour,     Setting::CorrectShadowColour,
    Setting::WrongColour,      Setting::WrongShadowColour, Setting::CorrectCount,
    Setting::WrongCount,
}};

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
