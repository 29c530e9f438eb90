#include "Dialogs.h"

void OpenSettingsDialog(TForm1&) {}

void OpenAboutDialog(TForm1&) {}
