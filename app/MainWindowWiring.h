#pragma once

// What ties the main window to the dialogs, which do not know each other: the
// popup menu's entries, the statistics at a set's end, and what OK in the
// settings dialog brings to the main window.

class SettingsStore;
class TForm1;
class TForm4;
class TForm6;

// Gives the window its popup entries and its statistics window. The store must
// outlive the window.
void WireMainWindow(TForm1& window, SettingsStore& store);

// A settings or about dialog over the window, wired to it, not yet shown. It is
// destroyed when it closes, or with the window.
TForm4* NewSettingsDialog(TForm1& window, SettingsStore& store);
TForm6* NewAboutDialog(TForm1& window);
