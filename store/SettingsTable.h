#pragma once

#include "PendingSettings.h"
#include "Product.h"
#include "SettingsStore.h"
#include "SystemSettings.h"

#include <QString>
#include <array>
#include <functional>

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

// One key for each setting, in the order start-up seeds them. A definition
// carries its key, and the seeding table is checked against the keys when
// compiling, so a setting added anywhere in the list cannot re-point another.
enum class SettingKey {
    Caption,
    AnimatedButtons,
    PlaySounds,
    BackgroundImage,
    LanguagePack,
    IntroSound,
    SlideOutSound,
    DropInSound,
    WrongSound,
    CorrectSound,
    QuestionSound,
    TextColour,
    TextShadowColour,
    CorrectColour,
    CorrectShadowColour,
    WrongColour,
    WrongShadowColour,
    CorrectCount,
    WrongCount,
    Count,
    // Settings kept but never seeded (the grown-ups' gate), after the count.
    GrownUpPin,
    WrongPinTries,
    LastWrongPin,
};

struct SettingDefinition {
    SettingKey key;
    const char* section;
    const char* name;
    const char* defaultValue;
    DefaultKind kind;
};

// The two words a switch is stored as.
inline constexpr const char* SwitchOnText = "Yes";
inline constexpr const char* SwitchOffText = "No";

// The shapes a definition comes in: a text or a file beside the program in the
// "Interface" section, a counter in "Stats" starting at nought.
constexpr SettingDefinition TextSetting(SettingKey key, const char* name, const char* text) {
    return {key, InterfaceSection, name, text, DefaultKind::Text};
}
constexpr SettingDefinition FileSetting(SettingKey key, const char* name, const char* fileName) {
    return {key, InterfaceSection, name, fileName, DefaultKind::FileBesideProgram};
}
constexpr SettingDefinition CounterSetting(SettingKey key, const char* name) {
    return {key, StatsSection, name, "0", DefaultKind::Text};
}

// Each setting by what it is, for the code that reads or writes it.
namespace Setting {
inline constexpr SettingDefinition Caption =
    TextSetting(SettingKey::Caption, "Caption", SUMQUILL_PRODUCT);
// Switches: see SwitchIsOn and SwitchShownOn for how each reader takes them.
inline constexpr SettingDefinition AnimatedButtons =
    TextSetting(SettingKey::AnimatedButtons, "Animated Buttons", SwitchOnText);
inline constexpr SettingDefinition PlaySounds =
    TextSetting(SettingKey::PlaySounds, "Play Sounds", SwitchOnText);
inline constexpr SettingDefinition BackgroundImage =
    FileSetting(SettingKey::BackgroundImage, "Background Image", "bg.bmp");
// A first start seeds it with the pack of the desktop's language; its default
// is what a pack that has gone missing is set back to.
inline constexpr SettingDefinition LanguagePack =
    FileSetting(SettingKey::LanguagePack, "Language Pack", "english.lng");
// Sound1 to Sound6, by what each is heard for.
inline constexpr SettingDefinition IntroSound =
    FileSetting(SettingKey::IntroSound, "Sound1", "wind.wav");
inline constexpr SettingDefinition SlideOutSound =
    FileSetting(SettingKey::SlideOutSound, "Sound2", "elevator.wav");
inline constexpr SettingDefinition DropInSound =
    FileSetting(SettingKey::DropInSound, "Sound3", "fall.wav");
inline constexpr SettingDefinition WrongSound =
    FileSetting(SettingKey::WrongSound, "Sound4", "wrong.wav");
inline constexpr SettingDefinition CorrectSound =
    FileSetting(SettingKey::CorrectSound, "Sound5", "correct.wav");
inline constexpr SettingDefinition QuestionSound =
    FileSetting(SettingKey::QuestionSound, "Sound6", "next.wav");
// Colour texts, $00BBGGRR.
inline constexpr SettingDefinition TextColour =
    TextSetting(SettingKey::TextColour, "Text Foreground Color", "$00FFFFFF");
inline constexpr SettingDefinition TextShadowColour =
    TextSetting(SettingKey::TextShadowColour, "Text Background Color", "$00000000");
inline constexpr SettingDefinition CorrectColour =
    TextSetting(SettingKey::CorrectColour, "Correct Foreground Color", "$0000FF00");
inline constexpr SettingDefinition CorrectShadowColour =
    TextSetting(SettingKey::CorrectShadowColour, "Correct Background Color", "$00000000");
inline constexpr SettingDefinition WrongColour =
    TextSetting(SettingKey::WrongColour, "Wrong Foreground Color", "$000000FF");
inline constexpr SettingDefinition WrongShadowColour =
    TextSetting(SettingKey::WrongShadowColour, "Wrong Background Color", "$00000000");
// The lifetime answer counters, only ever changed through UpdateCounter.
inline constexpr SettingDefinition CorrectCount =
    CounterSetting(SettingKey::CorrectCount, "Correct");
inline constexpr SettingDefinition WrongCount = CounterSetting(SettingKey::WrongCount, "Wrong");
} // namespace Setting

// In the order start-up seeds them. The FileBesideProgram entries, in this
// order, are also the paths that start-up repairs.
inline constexpr std::array<std::reference_wrapper<const SettingDefinition>,
                            std::size_t(SettingKey::Count)>
    SeededSettings{{
        std::cref(Setting::Caption),
        std::cref(Setting::AnimatedButtons),
        std::cref(Setting::PlaySounds),
        std::cref(Setting::BackgroundImage),
        std::cref(Setting::LanguagePack),
        std::cref(Setting::IntroSound),
        std::cref(Setting::SlideOutSound),
        std::cref(Setting::DropInSound),
        std::cref(Setting::WrongSound),
        std::cref(Setting::CorrectSound),
        std::cref(Setting::QuestionSound),
        std::cref(Setting::TextColour),
        std::cref(Setting::TextShadowColour),
        std::cref(Setting::CorrectColour),
        std::cref(Setting::CorrectShadowColour),
        std::cref(Setting::WrongColour),
        std::cref(Setting::WrongShadowColour),
        std::cref(Setting::CorrectCount),
        std::cref(Setting::WrongCount),
    }};

namespace SettingTableCheck {
constexpr bool SameText(const char* a, const char* b) {
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

// Every key once, in key order, and no two definitions under one name.
constexpr bool EveryKeyOnceInOrder() {
    for (std::size_t i = 0; i < SeededSettings.size(); ++i) {
        const SettingDefinition& setting = SeededSettings[i];
        if (setting.key != SettingKey(i))
            return false;
        for (std::size_t j = 0; j < i; ++j) {
            const SettingDefinition& earlier = SeededSettings[j];
            if (SameText(earlier.section, setting.section) && SameText(earlier.name, setting.name))
                return false;
        }
    }
    return true;
}
} // namespace SettingTableCheck

static_assert(SettingTableCheck::EveryKeyOnceInOrder(),
              "each setting must be in the seeding table once, at the place of its key, under "
              "a name of its own");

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

// Whether the administrator has fixed the setting for every user.
inline bool IsLocked(const SettingDefinition& setting) {
    return LockedSetting(SectionOf(setting), NameOf(setting)).has_value();
}

// A setting read and written by its definition. A locked one reads as the
// administrator set it (the store skips writes of it); a value queued for the
// disk and not yet written is what the user chose last, so it is read next.
inline QString ReadSetting(SettingsStore& store, const SettingDefinition& setting) {
    if (std::optional<QString> locked = LockedSetting(SectionOf(setting), NameOf(setting)))
        return *locked;
    if (auto pending = PendingSetting(store.filePath(), SectionOf(setting), NameOf(setting)))
        return *pending;
    return ReadSetting(store, SectionOf(setting), NameOf(setting));
}

inline void WriteSetting(SettingsStore& store, const SettingDefinition& setting,
                         const QString& text) {
    WriteSetting(store, SectionOf(setting), NameOf(setting), text);
}

// The text a switch is stored as.
inline QString SwitchText(bool on) {
    return QString::fromLatin1(on ? SwitchOnText : SwitchOffText);
}

// The settings dialog shows a switch off only when it holds exactly "No"; any
// other text, empty included, shows it on (and OK then stores "Yes").
inline bool SwitchShownOn(const QString& text) {
    return text != QLatin1String(SwitchOffText);
}

// Elsewhere a switch is on only when it holds exactly "Yes", letter case included.
inline bool SwitchIsOn(SettingsStore& store, const SettingDefinition& setting) {
    return ReadSetting(store, setting) == QLatin1String(SwitchOnText);
}

// The grown-ups' gate. Not seeded and not among the defaults that the settings
// dialog restores: the gate is off until a grown-up sets a PIN, and stays as
// set whatever a child restores.
inline constexpr const char* GrownUpsSection = "Grown-ups";

namespace Setting {
// The PIN's slow salted hash as crypto_pwhash_str writes it; empty: no gate.
inline constexpr SettingDefinition GrownUpPin{SettingKey::GrownUpPin, GrownUpsSection, "PIN", "",
                                             DefaultKind::Text};
// Wrong PINs typed since the last right one, and when the last of them was
// typed (UTC, ISO 8601), so that the pause they earn outlasts the dialog and
// the program.
inline constexpr SettingDefinition WrongPinTries{SettingKey::WrongPinTries, GrownUpsSection,
                                                 "Wrong PIN Tries", "0", DefaultKind::Text};
inline constexpr SettingDefinition LastWrongPin{SettingKey::LastWrongPin, GrownUpsSection,
                                                "Last Wrong PIN", "", DefaultKind::Text};
} // namespace Setting
