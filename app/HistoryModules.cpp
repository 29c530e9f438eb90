#include "HistoryModules.h"

#include "ErrorBox.h"
#include "History.h"
#include "Modules.h"

#include <QCoreApplication>
#include <memory>

namespace {
std::unique_ptr<History> Opened;
}

History& UserHistory() {
    if (!Opened) {
        using Open = History*(const QString& path);
        Opened.reset(ModuleFunction<Open>(QStringLiteral("history"),
                                          "SumquillOpenHistory")(DefaultHistoryPath()));
        // Closed while Qt is still there, after whatever writes at the end.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         [] { Opened.reset(); });
    }
    return *Opened;
}

void OpenProgressWindow(QWidget* parent, const QStringList& lines) {
    using Show =
        void(QWidget * parent, History * history, const QStringList* lines, const QString* title);
    History& history = UserHistory();
    const QString title = ApplicationTitle();
    ModuleFunction<Show>(QStringLiteral("progress"), "SumquillShowProgress")(parent, &history,
                                                                             &lines, &title);
}
