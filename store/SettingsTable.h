#pragma once

#include <QString>
#include <array>

// Every setting of the program, defined once: start-up seeding, the settings
// dialog and its restore-defaults button all read this table.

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
    {InterfaceSection, "Caption", "Sumquill 1.10", DefaultKind::Text},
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

// "SpinEdit1" to "SpinEdit12" of the "Quiz" section, written all together.
inline constexpr std::array<const char*, 12> QuizSpinEditDefaults{"0",  "0",  "0", "0", "10", "10",
                                                                  "10", "10", "0", "0", "0",  "0"};

inline QString QuizSpinEditName(int number) {
    return QStringLiteral("SpinEdit%1").arg(number);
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
