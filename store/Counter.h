#pragma once

struct SettingDefinition;
class SettingsStore;

// Adds one to a lifetime counter (Setting::CorrectCount or Setting::WrongCount).
// A counter that cannot be read or is no number starts again at "1". The
// addition is made to the value on disk at the moment the file is replaced, so
// that two running copies clicked at once lose no count.
void UpdateCounter(SettingsStore& store, const SettingDefinition& counter);
