#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// A school's administrator sets the program up for every pupil in a file of
// the same groups and names as the user's own, in a system configuration
// folder ($XDG_CONFIG_DIRS, normally /etc/xdg). A value there is a preset: a
// first start seeds it in place of the built-in default. A value named in
// [Administrator] Locked= ("Interface/Play Sounds, Interface/Language Pack")
// is locked: every read returns it, whatever the user's file says, and the
// store never writes it. A name in Locked= with no value in the system files
// locks nothing, except for the actions below, which have no value.
//
// Where several folders hold the file, the first in $XDG_CONFIG_DIRS order
// wins, value by value. The user's own configuration folder is never one of
// them. A file that cannot be read, is no regular file or is larger than
// MaxSettingsFileSize is left out, said once on standard error.

// The system files in the order they win; looked up anew on every call.
QStringList SystemSettingsFiles();

// The administrator's value of a setting; nothing when no system file has it.
std::optional<QString> SystemSetting(const QString& section, const QString& name);

// The administrator's value of a locked setting; nothing when it is not locked.
std::optional<QString> LockedSetting(const QString& section, const QString& name);

// Whether Locked= names "Section/Name", with or without a value behind it:
// for actions such as "History/Clear".
bool IsActionLocked(const char* sectionSlashName);

// The actions an administrator can take away from pupils.
inline bool ClearHistoryLocked() {
    return IsActionLocked("History/Clear");
}
inline bool RemovingChildrenLocked() {
    return IsActionLocked("Children/Remove");
}

// Whether the administrator names a school's server ([School] Service= or
// Connection=): only then is the history module loaded at start to send the
// answers there.
bool SchoolServerNamed();
