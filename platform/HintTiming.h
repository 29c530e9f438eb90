#pragma once

// How long the pointer rests on a control before its hint shows, and how long
// the hint then stays. Call before the application object exists: the style
// that carries the delay must be in place before the first window.
void SetHintTiming(int delayMs, int displayMs);

// Call right after the application object is made: hints then stay for the
// display time set above.
void InstallHintDisplayTime();

int HintDisplayTime();
