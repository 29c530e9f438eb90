#include "Startup.h"

#include "Error.h"
#include "ErrorBox.h"
#include "Files.h"
#include "SettingsStore.h"
#include "SettingsTable.h"

#include <cstdio>

void SeedSettings(SettingsStore& store, const QString& executableDirectory) {
    for (const SettingDefinition& setting : SeededSettings) {
        if (ReadSetting(store, setting.section, setting.name).isEmpty())
            WriteSetting(store, setting.section, setting.name,
                         DefaultText(setting, executableDirectory));
    }
    if (!ReadSetting(store, QuizSection, QuizSpinEditName(1)).isEmpty())
        return;
    for (int i = 0; i < int(QuizSpinEditDefaults.size()); ++i)
        WriteSetting(store, QuizSection, QuizSpinEditName(i + 1), QuizSpinEditDefaults[i]);
}

void RepairPaths(SettingsStore& store, const QString& executableDirectory) {
    for (const SettingDefinition& setting : SeededSettings) {
        if (setting.kind != DefaultKind::FileBesideProgram)
            continue;
        const QString path = ReadSetting(store, setting.section, setting.name);
        const QString fallback = DefaultText(setting, executableDirectory);
        // A missing default (no bg.bmp ships) would otherwise be rewritten,
        // and synced to disk, at every start.
        if (!IsExistingFile(path) && path != fallback)
            WriteSetting(store, setting.section, setting.name, fallback);
    }
}

std::unique_ptr<SettingsStore> PrepareSettingsStore(const QString& executableDirectory) {
    try {
        auto store = OpenSettingsStore();
        SeedSettings(*store, executableDirectory);
        RepairPaths(*store, executableDirectory);
        return store;
    } catch (const SumquillError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(ErrorBoxText(error.message())));
        ShowErrorBox(error.message());
        return nullptr;
    }
}
