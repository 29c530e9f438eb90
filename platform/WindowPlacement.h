#pragma once

// Where top-level windows sit and what frame they get.

#include <QSize>

class QWidget;

// Puts a top-level window in the middle of the screen it will show on.
void CentreOnScreen(QWidget& window);

// The title-bar buttons a fixed-size window offers.
enum class TitleButtons { MinimiseAndClose, Close, None };

// Gives a window a client area of a fixed size and a title bar with the given
// buttons and never a maximize button: a window that cannot grow must not be
// offered a state it cannot take.
void FixWindowFrame(QWidget& window, QSize clientSize, TitleButtons buttons);
