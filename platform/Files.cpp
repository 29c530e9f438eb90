#include "Files.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
QString& ExecutableDirectoryOverride() {
    static QString directory;
    return directory;
}
} // namespace

bool IsExistingFile(const QString& path) {
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

QString ExecutableDirectory() {
    const QString& override = ExecutableDirectoryOverride();
    return override.isEmpty() ? QCoreApplication::applicationDirPath() : override;
}

void SetExecutableDirectoryForTesting(const QString& directory) {
    ExecutableDirectoryOverride() = directory;
}
