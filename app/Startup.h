#pragma once

#include <QString>
#include <memory>

class SettingsStore;

// Writes the default of every setting that reads empty. The twelve "Quiz"
// values are written together, and only when "SpinEdit1" reads empty.
void SeedSettings(SettingsStore& store, const QString& executableDirectory);

// Points every file setting that names no existing file at its default file
// beside the program, even when that file is missing too.
void RepairPaths(SettingsStore& store, const QString& executableDirectory);

// The start-up handle, opened, seeded and repaired. On failure the message goes
// to standard error and to the error box, and the result is empty.
std::unique_ptr<SettingsStore> PrepareSettingsStore(const QString& executableDirectory);
