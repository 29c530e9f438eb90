#pragma once

#include <QIcon>

// The pictures of the program. Where the desktop's icon theme has a fitting
// icon it is used; otherwise our own, drawn as vectors so that it stays crisp
// at any size and screen density.
QIcon MenuIcon();     // the main window's menu button
QIcon SettingsIcon(); // the settings entry
QIcon ProgressIcon(); // the progress entry
QIcon AboutIcon();    // the about entry
QIcon PlayIcon();     // a sound row's play button
QIcon OkIcon();       // a green check mark
QIcon CancelIcon();   // a red cross
QIcon PlayerIcon();   // the entry that asks who is playing
QIcon ChildrenIcon(); // the children entry
QIcon PinIcon();      // the grown-ups' PIN entry

// The program's own icon: the windows, the about dialog and the desktop entry.
QIcon AppIcon();
