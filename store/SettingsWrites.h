#pragma once

#include "SettingsStore.h"

struct SettingDefinition;

// The settings writes the windows make once the program runs. With a disk
// writer (see DiskWriter.h) they are queued and return at once: the writer
// makes them on a handle of its own on the same file, synced as ever, and
// tells the user of a failure with the store's own message. Until a value is
// written, reads by its definition see it. Without a writer they are made at
// once and throw as the store does.

// Several values in one replacement of the file, all or none (WriteSettings).
void StoreSettings(SettingsStore& store, const QList<SettingText>& values);

// Adds one to a lifetime answer counter (UpdateCounter).
void CountAnswer(SettingsStore& store, const SettingDefinition& counter);
