#pragma once

#include <QString>

class SettingsStore;

// Adds one to the lifetime counter "Correct" or "Wrong" of section "Stats".
// A counter that cannot be read or is no number starts again at "1".
void UpdateCounter(SettingsStore& store, const QString& name);
