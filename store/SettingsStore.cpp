#include "SettingsStore.h"

#include "Error.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString KeyOf(const QString& section, const QString& name) {
    return section + '/' + name;
}

// Text stops at its first zero character, as it always has in this store.
QString UpToFirstZero(const QString& text) {
    const qsizetype zero = text.indexOf(QChar(u'\0'));
    return zero < 0 ? text : text.left(zero);
}

} // namespace

QString SettingsFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tarnwick Software/Sumquill 1.10.ini");
}

std::unique_ptr<SettingsStore> OpenSettingsStore() {
    const QString path = SettingsFilePath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw SumquillError(QStringLiteral("Failed to create key %1").arg(folder));
    return std::make_unique<SettingsStore>(path);
}

// A QSettings object lives for one read or write only: it re-reads the file
// when another process has changed it, and its status tells about this one
// operation alone (a QSettings keeps the first error it ever met).
QString ReadSetting(SettingsStore& store, const QString& section, const QString& name) {
    QSettings settings(store.filePath(), QSettings::IniFormat);
    const QVariant value = settings.value(KeyOf(section, name));
    if (!value.isValid())
        return {};
    if (value.typeId() != QMetaType::QString)
        throw SumquillError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return UpToFirstZero(value.toString());
}

void WriteSetting(SettingsStore& store, const QString& section, const QString& name,
                  const QString& text) {
    QSettings settings(store.filePath(), QSettings::IniFormat);
    settings.setValue(KeyOf(section, name), UpToFirstZero(text));
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw SumquillError(QStringLiteral("Failed to set data for '%1'").arg(name));
}
