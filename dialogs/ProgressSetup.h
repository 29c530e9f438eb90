#pragma once

// What the progress window is opened with besides the history and its words.

#include <QtGlobal>
#include <functional>

class Children;
class GrownUpGate;

struct ProgressSetup {
    // The children whose figures can be chosen; null for none. May be the
    // history itself.
    Children* children = nullptr;
    // The child shown first, the one playing; 0 for the first or only child.
    qint64 firstChild = 0;
    // Asked before the history is cleared; null lets anyone clear it.
    GrownUpGate* gate = nullptr;
    // Starts a practice set of `operation` for `child` once the window has
    // closed; empty where there are no practice sets to start.
    std::function<void(qint64 child, int operation)> practise;
};
