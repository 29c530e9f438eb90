#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class SettingsStore;

// Ends the process with exitCode, once everything of the program's own is
// closed, without running the destructors of static objects: those of the
// libraries the modules bring in run in no order we control, and one that tore
// down its audio connection there without its own lock used to abort the
// process on its way out. Standard output and error are flushed; under
// AddressSanitizer the leak check that exit would run is run here.
[[noreturn]] void EndProcess(int exitCode);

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

// The same in two steps, so that the store's work (on a first start a synced
// write) runs on a worker thread while the application connects to the display.
struct PreparedStore {
    std::unique_ptr<SettingsStore> store; // empty when it could not be had
    QString setAside;                     // what was done with an unusable file
    QString failure;                      // why there is no store
};
// Tells no one: needs no application object and may run on any thread.
PreparedStore OpenSeededSettingsStore(const QString& executableDirectory);
// On the GUI thread: tells the user what the first step came to (the boxes in
// the order PrepareSettingsStore shows them) and hands over the handle.
std::unique_ptr<SettingsStore> TellAndTakeStore(PreparedStore prepared);
