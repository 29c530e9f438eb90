#include "Startup.h"

#include "Error.h"
#include "ErrorBox.h"
#include "Files.h"
#include "SettingsStore.h"
#include "SettingsTable.h"
#include "ShippedPacks.h"
#include "SystemSettings.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <QLocale>
#include <cstdio>
#include <unistd.h>

// Everything missing goes to disk in one synced write, not one for each value.
// A first start speaks the desktop's language when a pack of it ships.
void SeedSettings(SettingsStore& store, const QString& executableDirectory,
                  const QStringList& uiLanguages) {
    QList<SettingText> missing;
    for (const SettingDefinition& setting : SeededSettings) {
        if (ReadSetting(store, setting.section, setting.name).isEmpty())
            missing.append({setting.section, setting.name,
                            DefaultForUser(setting, executableDirectory, uiLanguages)});
    }
    if (ReadSetting(store, QuizSection, QuizSpinEditName(1)).isEmpty()) {
        for (int i = 0; i < int(QuizSpinEditDefaults.size()); ++i)
            missing.append({QuizSection, QuizSpinEditName(i + 1),
                            SystemSetting(QuizSection, QuizSpinEditName(i + 1))
                                .value_or(QString::fromLatin1(QuizSpinEditDefaults[i]))});
    }
    WriteSettings(store, missing);
}

void RepairPaths(SettingsStore& store, const QString& executableDirectory) {
    QList<SettingText> repaired;
    for (const SettingDefinition& setting : SeededSettings) {
        if (setting.kind != DefaultKind::FileBesideProgram)
            continue;
        const QString path = ReadSetting(store, setting.section, setting.name);
        const QString fallback = DefaultText(setting, executableDirectory);
        // A missing default (no bg.bmp ships) would otherwise be rewritten,
        // and synced to disk, at every start.
        if (!IsExistingFile(path) && path != fallback)
            repaired.append({setting.section, setting.name, fallback});
    }
    WriteSettings(store, repaired);
}

PreparedStore OpenSeededSettingsStore(const QString& executableDirectory) {
    PreparedStore prepared;
    try {
        auto store = OpenSettingsStore();
        // Told, not fatal: the file is kept beside, and the program goes on from defaults.
        prepared.setAside = SetAsideUnusableSettingsFile(*store);
        SeedSettings(*store, executableDirectory, QLocale::system().uiLanguages());
        RepairPaths(*store, executableDirectory);
        prepared.store = std::move(store);
    } catch (const SumquillError& error) {
        prepared.failure = error.message();
    }
    return prepared;
}

std::unique_ptr<SettingsStore> TellAndTakeStore(PreparedStore prepared) {
    if (!prepared.setAside.isEmpty())
        ShowErrorBox(prepared.setAside);
    if (!prepared.failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(ErrorBoxText(prepared.failure)));
        ShowErrorBox(prepared.failure);
    }
    return std::move(prepared.store);
}

std::unique_ptr<SettingsStore> PrepareSettingsStore(const QString& executableDirectory) {
    return TellAndTakeStore(OpenSeededSettingsStore(executableDirectory));
}

void EndProcess(int exitCode) {
    std::fflush(nullptr);
#ifdef __SANITIZE_ADDRESS__
    __lsan_do_leak_check();
#endif
    _exit(exitCode);
}
