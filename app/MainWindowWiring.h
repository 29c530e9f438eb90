#pragma once

// What ties the main window to the dialogs, which do not know each other: the
// popup menu's entries, the statistics at a set's end, and what OK in the
// settings dialog brings to the main window.

#include "Playing.h"

#include <functional>

class SettingsStore;
class TForm1;
class TForm4;
class TForm6;

// Gives the window its popup entries and its statistics window, and lets
// `keepRecords` (when given) follow the window's set first: whatever keeps a
// record of a set hears of its end before the statistics window runs modally
// inside that signal, so a record never waits for the child to close it. The
// window gets its Playing first, which `keepRecords` may follow; the settings
// open behind the grown-ups' gate. With `children` the popup also lets the
// child say who is playing, and grown-ups keep the children and the PIN. The
// store must outlive the window.
void WireMainWindow(TForm1& window, SettingsStore& store,
                    const std::function<void(TForm1&)>& keepRecords = nullptr,
                    const ChildrenSource& children = nullptr);

// A settings or about dialog over the window, wired to it, not yet shown. It is
// destroyed when it closes, or with the window.
TForm4* NewSettingsDialog(TForm1& window, SettingsStore& store);
TForm6* NewAboutDialog(TForm1& window);
