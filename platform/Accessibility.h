#pragma once

#include <QFrame>

class QString;
class QWidget;

// What screen readers are told about the program's own widgets (through Qt's
// AT-SPI bridge on Linux), and keyboard focus that shows once keys are used.
//
// Installs, once, the descriptions Qt cannot make by itself: labels that are
// links or spots (see TextLabel::Kind), widgets that act as buttons
// (Pressable), decorations that are not read, and the main window as a window.
// Every window calls it before it builds its controls.
void InstallAccessibility();

// Has the screen reader say TEXT at once, wherever the keyboard is: a new
// question, the feedback to an answer. One announcement for each thing that
// happens: a second one straight after may be said in place of the first.
void Announce(QWidget& window, const QString& text);

// TEXT as a screen reader should get it: a hyphen inside a word is read as
// part of the word, not as "dash". Announce() does this itself.
QString ForSpeech(QString text);

// A frame that is only drawn, such as a bevel: screen readers skip it.
class DecorativeFrame : public QFrame {
    Q_OBJECT

public:
    using QFrame::QFrame;
};

// A widget that is no button but acts as one (a colour square): assistive
// technology presents it as a button whose press action calls press().
class Pressable {
public:
    virtual void press() = 0;

protected:
    ~Pressable() = default;
};
