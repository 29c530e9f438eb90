#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// Values on their way to a settings file: queued for the disk writer but not
// yet written. Every read of a setting by its definition looks here first, so
// the window reads what the user chose even while the disk is slow. Shared by
// every handle on the same file in this process; safe from any thread.

// The value queued last for this file, section and name, if it is not written yet.
std::optional<QString> PendingSetting(const QString& filePath, const QString& section,
                                      const QString& name);

// Notes a queued value; returns the mark that clears it.
quint64 MarkSettingPending(const QString& filePath, const QString& section, const QString& name,
                           const QString& text);

// Forgets the value once its write has ended, well or not: a failed write
// leaves nothing pending, as the store promises. A later value queued for the
// same name since then stays.
void ClearPendingSetting(const QString& filePath, const QString& section, const QString& name,
                         quint64 mark);
