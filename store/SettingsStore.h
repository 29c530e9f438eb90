#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// A handle on the per-user settings file, with sections as INI groups and
// plain-text values. The handle keeps no copy of any value: every read asks
// the file, so a change made through another handle or by another running copy
// of the program is seen at the next read. Use it from one thread.
class SettingsStore {
public:
    explicit SettingsStore(QString filePath) : filePath_(std::move(filePath)) {}
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    const QString& filePath() const { return filePath_; }

private:
    QString filePath_;
};

// Every write takes the store's lock between processes, held in the folder
// that holds the file. It waits at most ten seconds for another copy to let
// go, then goes ahead without it; once a wait has run out, later ones wait a
// fifth of a second only, until the lock is had again. Once it holds the lock
// it clears what a killed writer left beside the file. With the lock or
// without it, a write never puts an older file back: the file is looked at
// again just before it is replaced (and the file replaced just after), and
// when another copy has changed it meanwhile the write is made again on top
// of that newer file.
//
// The file is edited as a scratch copy in a folder "sumquill-XXXXXX" made for
// that one write and removed right after it: in $XDG_RUNTIME_DIR when that is
// a folder of the user's alone (mode 0700) with room, otherwise in the
// settings folder.

// A settings file of this program holds a few hundred bytes; even a caption of
// a hundred thousand characters of any script keeps it well below this. A file
// past it is no settings file of ours, and reading it would stall the window.
inline constexpr qint64 MaxSettingsFileSize = qint64(1) << 20;

// Where the settings live: $XDG_CONFIG_HOME/Tarnwick Software/Sumquill 1.10.ini
// (~/.config when XDG_CONFIG_HOME is not set). Looked up anew on every call.
QString SettingsFilePath();

// A link is followed to the file it names, which is then read and replaced in
// place of the link. A FIFO, device or socket there is never opened and never
// written: every operation below throws "The settings file "%s" is a %s, not a
// regular file" for it (naming the link's target too when there is a link). A
// folder there reads as empty and fails every write, as it always has.

// Opens a handle, creating the folder that holds the file when it is missing,
// and clears what a killed writer left there. Throws "Failed to create key %s"
// when that folder cannot be made.
std::unique_ptr<SettingsStore> OpenSettingsStore();

// Moves a settings file that is too large or cannot be read to a free name beside
// it ("Sumquill 1.10.ini.set-aside", then "...set-aside-2" and so on), so that
// the program starts from the defaults and nothing is lost. Returns what was
// done, for the user, or empty text when the file is fine or missing. Throws
// when such a file cannot be moved.
QString SetAsideUnusableSettingsFile(SettingsStore& store);

// The text of a value; empty when the section or the value is missing. Throws
// "Invalid data type for '%s' in "file"" when the value is not plain text, and
// names the file when it is larger than MaxSettingsFileSize.
QString ReadSetting(SettingsStore& store, const QString& section, const QString& name);

// Stores the text and makes sure it is on disk before returning. Throws
// "Failed to set data for '%s' in "file". ", followed by the reason ("No
// space left on device", "Permission denied", or "The folder "..." cannot be
// written (...)" when a folder refused it), exactly when the file on disk was
// not replaced by one that holds it; how well the old file parsed plays no
// part. A failed write leaves nothing pending: the next read shows what is on
// disk, and no later write brings the lost value back.
void WriteSetting(SettingsStore& store, const QString& section, const QString& name,
                  const QString& text);

struct SettingText {
    QString section;
    QString name;
    QString text;
};

// Several values in one replacement of the file: all of them reach the disk or
// none does. The failure names the first value.
void WriteSettings(SettingsStore& store, const QList<SettingText>& values);

// Replaces one value by what `next` makes of it, in one write: `next` is given
// the text the file holds when it is replaced (empty when missing, nothing when
// the value is not plain text), and is called again should another copy change
// the file meanwhile. Fails as WriteSetting does.
void UpdateSetting(SettingsStore& store, const QString& section, const QString& name,
                   const std::function<QString(const std::optional<QString>& current)>& next);

// Called by every write just before it replaces the file, with the folder the
// scratch copy was edited in; for tests that change the file at that moment.
void SetSettingsWriteHookForTesting(std::function<void(const QString& scratchFolder)> hook);
