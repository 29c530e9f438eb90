#pragma once

class QWidget;

// What guards the grown-ups' actions (clearing the history, removing a child,
// the settings), as a window that holds such an action sees it. It knows no
// PIN, so a window loaded on demand can take one without the PIN's code.
class GrownUpGate {
public:
    virtual ~GrownUpGate() = default;
    // True when no PIN is set, or once a grown-up has typed it.
    virtual bool allows(QWidget* parent) = 0;
    // Sets, changes or turns off the PIN, after the current one when there is one.
    virtual void changePin(QWidget* parent) = 0;
};
