#pragma once

#include <QString>

class SettingsStore;

// Writes the default of every setting that reads empty. The twelve "Quiz"
// values are written together, and only when "SpinEdit1" reads empty.
void SeedSettings(SettingsStore& store, const QString& executableDirectory);

// Points every file setting that names no existing file at its default file
// beside the program, even when that file is missing too.
void RepairPaths(SettingsStore& store, const QString& executableDirectory);
