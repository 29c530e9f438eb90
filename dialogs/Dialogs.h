#pragma once

class TForm1;

// The settings and about dialogs, opened modally from the main window's popup
// menu. Each opening builds a fresh dialog, which is destroyed when it closes.
void OpenSettingsDialog(TForm1& mainWindow);
void OpenAboutDialog(TForm1& mainWindow);
