#pragma once

#include <vector>

// Sounds made from formulas, so that neither the program nor its build needs a
// recording. The build-time generator writes the default sound files from these,
// and the player makes its fallback ding the same way. Standard C++ only, so the
// generator builds without Qt.

inline constexpr int kSynthSampleRate = 44100;

// Pitch of the fallback ding's first partial; tests listen for it.
inline constexpr double kDefaultDingHz = 987.77;

enum class SynthSound {
    Whoosh,      // a button sliding in
    LiftDing,    // the menu leaving
    FallingTone, // a level button dropping
    Buzz,        // a wrong answer
    RisingChime, // a right answer
    Blip,        // a new question
    Honk,        // the hidden spot
    DefaultDing, // a file that cannot be played
};

// Mono samples in [-1, 1] at kSynthSampleRate. Every sound starts at once with a
// fade-in of a few milliseconds and fades out to exactly zero, so it never clicks.
std::vector<float> SynthesizeSound(SynthSound sound);
