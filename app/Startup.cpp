#include "Startup.h"

#include "Files.h"
#include "SettingsStore.h"
#include "SettingsTable.h"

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
        if (!IsExistingFile(ReadSetting(store, setting.section, setting.name)))
            WriteSetting(store, setting.section, setting.name,
                         DefaultText(setting, executableDirectory));
    }
}
