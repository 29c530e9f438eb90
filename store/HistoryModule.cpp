/*
 * Entry points of the loadable history module. One opens a SqliteHistory over a path. The other
 * starts a SchoolSync only when the system settings name a server, and sends any settings problem
 * and every sync problem to the warning log.
 */
#include "HistoryModule.h"

#include "SchoolSync.h"
#include "SqliteHistory.h"

#include <QSysInfo>

History* SumquillOpenHistory(const QString& path) {
    return new SqliteHistory(path);
}

QObject* SumquillStartSchoolSync(const QString& path) {
    QString problem;
    const SchoolServerConfig server = SchoolServerFromSystem(&problem);
    if (!problem.isEmpty())
        qWarning("%s", qPrintable(problem));
    if (!server.configured())
        return nullptr;
    auto* sync = new SchoolSync(path, server, QSysInfo::machineHostName());
    // A child is never shown the server's troubles: its answers wait here.
    QObject::connect(sync, &SchoolSync::problem,
                     [](const QString& message) { qWarning("%s", qPrintable(message)); });
    return sync;
}
