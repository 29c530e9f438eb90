#pragma once

// Where top-level windows sit and what frame they get.

#include <QSize>
#include <QString>

class QWidget;

// Puts a top-level window in the middle of the screen it will show on.
void CentreOnScreen(QWidget& window);

// The title-bar buttons a fixed-size window offers.
enum class TitleButtons { MinimiseAndClose, Close, None };

// Gives a window a client area of a fixed size and a title bar with the given
// buttons and never a maximize button: a window that cannot grow must not be
// offered a state it cannot take.
void FixWindowFrame(QWidget& window, QSize clientSize, TitleButtons buttons);

// For a window of fixed size: on Wayland, where Qt's own title bar offers a
// maximize button regardless, a click on it leaves the window as it was
// instead of ending the program. Nothing elsewhere.
void KeepSizeOnWayland(QWidget& window);

// A window's title exactly as given. Qt reads "[*]" in a title as the place of
// its unsaved-changes mark and drops it; a caption holding it keeps it here.
void SetWindowCaption(QWidget& window, const QString& caption);
// The caption given to SetWindowCaption.
QString WindowCaption(const QWidget& window);
