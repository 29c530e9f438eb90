#include "History.h"

#include <QBuffer>
#include <QStandardPaths>

QByteArray History::exportCsv() {
    QByteArray csv;
    QBuffer buffer(&csv);
    buffer.open(QIODevice::WriteOnly);
    exportCsv(buffer);
    return csv;
}

QString DefaultHistoryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/history.sqlite");
}
