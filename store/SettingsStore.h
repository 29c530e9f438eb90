#pragma once

#include <QString>
#include <memory>

// A handle on the per-user settings file, with sections as INI groups and
// plain-text values. The handle keeps no copy of any value: every read asks
// the file, so a change made through another handle or by another running copy
// of the program is seen at the next read.
class SettingsStore {
public:
    explicit SettingsStore(QString filePath) : filePath_(std::move(filePath)) {}
    const QString& filePath() const { return filePath_; }

private:
    QString filePath_;
};

// Where the settings live: $XDG_CONFIG_HOME/Tarnwick Software/Sumquill 1.10.ini
// (~/.config when XDG_CONFIG_HOME is not set). Looked up anew on every call.
QString SettingsFilePath();

// Opens a handle, creating the folder that holds the file when it is missing.
// Throws "Failed to create key %s" when that folder cannot be made.
std::unique_ptr<SettingsStore> OpenSettingsStore();

// The text of a value; empty when the section or the value is missing. Throws
// "Invalid data type for '%s'" when the value is not plain text.
QString ReadSetting(SettingsStore& store, const QString& section, const QString& name);

// Stores the text and makes sure it is on disk before returning. Throws
// "Failed to set data for '%s'" when it cannot be written.
void WriteSetting(SettingsStore& store, const QString& section, const QString& name,
                  const QString& text);
