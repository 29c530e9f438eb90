#pragma once

#include <QString>

class SettingsStore;

// Adds one to the lifetime counter "Correct" or "Wrong" of section "Stats".
// A counter that cannot be read or is no number starts again at "1". Holds the
// store's lock across the read, the addition and the write, so that two running
// copies clicked at once lose no count.
void UpdateCounter(SettingsStore& store, const QString& name);
