// The entry point of the module "progress": the progress window, with Qt
// Charts, opened modally over the main window.

#include "ErrorBox.h"
#include "ProgressWindow.h"

extern "C" Q_DECL_EXPORT void SumquillShowProgress(QWidget* parent, History* history,
                                                   const QStringList* lines, const QString* title) {
    // The module has its own copy of the platform layer: it learns the title
    // its error boxes carry.
    SetApplicationTitle(*title);
    ShowProgressWindow(parent, *history, *lines);
}
