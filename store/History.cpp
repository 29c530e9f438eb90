/*
 * Gives History an in-memory CSV export built on the device-writing one, and names the path of the
 * default history file.
 */
#include "History.h"

#include <QBuffer>
#include <QStandardPaths>

QByteArray History::exportCsv(qint64 child) {
    QByteArray csv;
    QBuffer buffer(&csv);
    buffer.open(QIODevice::WriteOnly);
    exportCsv(child, buffer);
    return csv;
}

QString DefaultHistoryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/history.sqlite");
}
