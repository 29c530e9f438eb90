// The progress window, with Qt Charts, opened modally over the main window.

#include "ProgressModule.h"

#include "ErrorBox.h"
#include "ProgressWindow.h"

void SumquillShowProgress(QWidget* parent, History* history, const QStringList* lines,
                          const QString* title) {
    // The module has its own copy of the platform layer: it learns the title
    // its error boxes carry.
    SetApplicationTitle(*title);
    ShowProgressWindow(parent, *history, *lines);
}
