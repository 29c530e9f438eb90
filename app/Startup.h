#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class SettingsStore;

// Writes the default of every setting that reads empty. The twelve "Quiz"
// values are written together, and only when "SpinEdit1" reads empty. The
// language pack is that of the first of `uiLanguages` (most preferred first)
// that a shipped pack serves, english.lng when none does.
void SeedSettings(SettingsStore& store, const QString& executableDirectory,
                  const QStringList& uiLanguages);

// Points every file setting that names no existing file at its default file
// beside the program, even when that file is missing too.
void RepairPaths(SettingsStore& store, const QString& executableDirectory);

// The start-up handle, opened, seeded in the desktop's languages
// (QLocale::system().uiLanguages()) and repaired. On failure the message goes
// to standard error and to the error box, and the result is empty.
std::unique_ptr<SettingsStore> PrepareSettingsStore(const QString& executableDirectory);
