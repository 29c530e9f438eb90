#include "Dialogs.h"

#include "TForm4.h"
#include "TForm6.h"

// Both dialogs delete themselves once exec() returns, however they were closed.
void OpenSettingsDialog(TForm1& mainWindow) {
    (new TForm4(mainWindow))->exec();
}

void OpenAboutDialog(TForm1& mainWindow) {
    (new TForm6(mainWindow))->exec();
}
