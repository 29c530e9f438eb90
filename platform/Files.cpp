#include "Files.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool IsExistingFile(const QString& path) {
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

int OpenRegularFileForReading(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return -1;
    // A path descriptor names the file without opening it (no FIFO or device
    // is told); the file itself is then opened through that descriptor only.
    const int named = ::open(name.constData(), O_PATH | O_CLOEXEC);
    if (named < 0)
        return -1;
    struct stat info {};
    int file = -1;
    if (::fstat(named, &info) == 0 && S_ISREG(info.st_mode))
        file = ::open(("/proc/self/fd/" + QByteArray::number(named)).constData(),
                      O_RDONLY | O_CLOEXEC | O_NOCTTY);
    ::close(named);
    return file;
}

QString ExecutableDirectory() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists, as start-up's worker asks.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
}
