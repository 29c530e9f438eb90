#pragma once

// The fakes and the main window the window suites share.

#include "Desktop.h"
#include "ErrorBox.h"
#include "MainWindowWiring.h"
#include "Pickers.h"
#include "SettingsStore.h"
#include "SettingsTable.h"
#include "SoundPlayer.h"
#include "TForm1.h"
#include "TestEnvironment.h"

#include <QColor>
#include <QMap>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

// One of the platform's fakes, set for as long as this lives; the real thing
// comes back when it goes, however the test ended.
class ScopedFake {
public:
    template <typename Fake>
    ScopedFake(void (*set)(std::function<Fake>), std::function<Fake> fake)
        : restore_([set] { set(nullptr); }) {
        set(std::move(fake));
    }
    ~ScopedFake() { restore_(); }
    ScopedFake(const ScopedFake&) = delete;
    ScopedFake& operator=(const ScopedFake&) = delete;

private:
    std::function<void()> restore_;
};

// Sounds, error boxes and opened addresses recorded; the file and colour
// pickers answered with what the test chose, and their requests recorded.
class RecordingFakes {
public:
    QStringList sounds;
    QStringList errors;
    QStringList addresses;
    QList<FileDialogRequest> fileRequests;
    QList<QColor> colourRequests;
    std::optional<QString> chosenFile;  // nothing: the user cancels
    std::optional<QColor> chosenColour; // nothing: the user cancels

private:
    ScopedFake soundFake_{
        SetSoundRecorderForTesting,
        std::function<void(const QString&)>([this](const QString& path) { sounds << path; })};
    ScopedFake errorFake_{
        SetErrorBoxRecorderForTesting,
        std::function<void(const QString&)>([this](const QString& text) { errors << text; })};
    ScopedFake addressFake_{SetAddressRecorderForTesting,
                            std::function<void(const QString&)>(
                                [this](const QString& address) { addresses << address; })};
    ScopedFake fileFake_{SetFileDialogForTesting,
                         std::function<std::optional<QString>(const FileDialogRequest&)>(
                             [this](const FileDialogRequest& request) {
                                 fileRequests << request;
                                 return chosenFile;
                             })};
    ScopedFake colourFake_{
        SetColourDialogForTesting,
        std::function<std::optional<QColor>(const QColor&)>([this](const QColor& initial) {
            colourRequests << initial;
            return chosenColour;
        })};
};

// A main window wired as the program wires it, on a settings file of its own:
// every default, the English pack of the sources, the menus at once, and the
// given values ("Section/Name") on top.
class WindowFixture : public RecordingFakes {
public:
    explicit WindowFixture(const QMap<QString, QVariant>& settings = {}) {
        // One write of the whole file: seeding value by value syncs each one to disk.
        QSettings file(SettingsFilePath(), QSettings::IniFormat);
        for (const SettingDefinition& setting : SeededSettings)
            file.setValue(SectionOf(setting) + u'/' + NameOf(setting),
                          DefaultText(setting, env.programDirectory()));
        file.setValue(Key(Setting::LanguagePack), QStringLiteral(SUMQUILL_DATA_DIR "/english.lng"));
        file.setValue(Key(Setting::AnimatedButtons), QStringLiteral("No"));
        for (auto it = settings.begin(); it != settings.end(); ++it)
            file.setValue(it.key(), it.value());
        file.sync();
        store = OpenSettingsStore();
        window.emplace();
        WireMainWindow(*window, *store);
        window->show();
    }
    ~WindowFixture() { window.reset(); }

    TForm1& w() { return *window; }

    static QString Key(const SettingDefinition& setting) {
        return SectionOf(setting) + u'/' + NameOf(setting);
    }

    TestEnvironment env;
    std::unique_ptr<SettingsStore> store;
    std::optional<TForm1> window;
};
