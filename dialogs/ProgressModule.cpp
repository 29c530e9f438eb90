// The progress window, with Qt Charts, opened modally over the main window.

#include "ProgressModule.h"

#include "ClassWindow.h"
#include "ProgressWindow.h"

#include <QProgressBar>

void SumquillShowProgress(QWidget* parent, History* history, const QStringList* lines,
                          const ProgressSetup* setup) {
    ProgressWindow window(parent, *history, *lines, QDate::currentDate(),
                          setup ? *setup : ProgressSetup());
    // At school, a teacher's login also gets the class from the school's server.
    const SchoolServerConfig school = SchoolServerFromSystem();
    if (school.configured())
        OfferClassView(window, school, *lines, ProgressWindow::ClassButtonPlace,
                       window.findChild<QProgressBar*>());
    window.exec();
}
