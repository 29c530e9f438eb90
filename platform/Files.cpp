#include "Files.h"

#include <QCoreApplication>
#include <QFileInfo>

bool IsExistingFile(const QString& path) {
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

QString ExecutableDirectory() {
    return QCoreApplication::applicationDirPath();
}
