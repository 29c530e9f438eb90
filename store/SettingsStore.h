#pragma once

#include <QList>
#include <QString>
#include <memory>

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
    friend class StoreLock;
    QString filePath_;
    // The folder that holds the file, open and locked while a StoreLock lives.
    int lockedFolder_ = -1;
    int lockDepth_ = 0;
};

// Holds the store's lock between processes for as long as it lives: every write
// takes it, and the counter update holds it across its read, add and write so
// that two running copies lose no count. It waits at most ten seconds for
// another copy to let go, then goes ahead without it, as the store did before
// it had a lock. Once it holds the lock it clears what a killed writer left
// beside the file. Nested locks on one handle share the first one.
class StoreLock {
public:
    explicit StoreLock(SettingsStore& store);
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    SettingsStore& store_;
};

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
// "Invalid data type for '%s'" when the value is not plain text, and names the
// file when it is larger than MaxSettingsFileSize.
QString ReadSetting(SettingsStore& store, const QString& section, const QString& name);

// Stores the text and makes sure it is on disk before returning. Throws
// "Failed to set data for '%s'", followed by the reason ("No space left on
// device", "Permission denied"), exactly when the file on disk was not replaced
// by one that holds it; how well the old file parsed plays no part. A failed
// write leaves nothing pending: the next read shows what is on disk, and no
// later write brings the lost value back.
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
