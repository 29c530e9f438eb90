/*
 * Reads an administrator's presets and locks from copies of the settings file in the system
 * configuration folders. SystemSettingsFiles finds every copy in QStandardPaths order, dropping
 * the user's own folder and any file that is not usable. FirstValue walks those files in that
 * order and returns the value from the first file that has the key, so each lookup finds, opens
 * and parses the files again. LockedNames reads the Locked list the same way, and LockedSetting
 * and IsActionLocked test keys against it. The only state kept between calls is the set of paths
 * already reported.
 */
#include "SystemSettings.h"

#include "Product.h"
#include "SettingsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <cstdio>

namespace {

const QString FileName = QStringLiteral(SUMQUILL_SETTINGS_FILE);

// Said once for each file, not at each of the many reads that look at it.
void ReportIgnored(const QString& path, const QString& why) {
    // This set lasts for the whole process, so a path is reported only once, even if the file
    // later changes or becomes usable.
    static QSet<QString> reported;
    if (reported.contains(path))
        return;
    reported.insert(path);
    std::fprintf(stderr, "Ignoring the system settings file \"%s\": %s\n", qPrintable(path),
                 qPrintable(why));
}

bool Usable(const QString& path) {
    const QFileInfo info(path);
    // A FIFO or device would block or never end: only regular files are opened.
    if (!info.isFile()) {
        ReportIgnored(path, QStringLiteral("not a regular file"));
        return false;
    }
    // The size is checked before the file is opened, so an oversized file is never read or parsed.
    if (info.size() > MaxSettingsFileSize) {
        ReportIgnored(path, QStringLiteral("larger than %1 bytes").arg(MaxSettingsFileSize));
        return false;
    }
    // This open only proves that the file can be read; the QFile closes when it goes out of scope,
    // and QSettings opens the file again later.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ReportIgnored(path, file.errorString());
        return false;
    }
    return true;
}

// The text of a value, or nothing when it is missing. A list (an unquoted
// "a, b" reads as one) is joined back as written.
std::optional<QString> TextIn(QSettings& settings, const QString& key) {
    const QVariant value = settings.value(key);
    if (!value.isValid())
        return std::nullopt;
    // LockedNames splits this joined text on commas again, so a Locked list written without quotes
    // still comes through whole.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

std::optional<QString> FirstValue(const QString& key) {
    for (const QString& path : SystemSettingsFiles()) {
        QSettings settings(path, QSettings::IniFormat);
        // A file that fails to parse is skipped, not treated as the end of the search, so a later
        // file can still supply the value.
        if (settings.status() != QSettings::NoError) {
            ReportIgnored(path, QStringLiteral("it cannot be parsed"));
            continue;
        }
        if (std::optional<QString> text = TextIn(settings, key))
            return text;
    }
    return std::nullopt;
}

QStringList LockedNames() {
    // The list is taken whole from the first file that has Locked, not merged across files. For
    // example, "Interface/Play Sounds, , Interface/Language Pack" gives two names, because spaces
    // are trimmed and empty pieces are dropped.
    const std::optional<QString> list = FirstValue(QStringLiteral("Administrator/Locked"));
    QStringList names;
    if (!list)
        return names;
    for (const QString& name : list->split(u','))
        if (const QString trimmed = name.trimmed(); !trimmed.isEmpty())
            names.append(trimmed);
    return names;
}

QString KeyOf(const QString& section, const QString& name) {
    return section + u'/' + name;
}

} // namespace

QStringList SystemSettingsFiles() {
    const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // canonicalFilePath resolves symbolic links and returns an empty string when the folder does
    // not exist. The isEmpty test below stops a missing own folder from matching a system folder
    // whose canonical path also came out empty.
    const QString ownFolder = QFileInfo(own).canonicalFilePath();
    QStringList files;
    for (const QString& path :
         QStandardPaths::locateAll(QStandardPaths::GenericConfigLocation, FileName)) {
        // locateAll returns each match as its folder plus "/" plus FileName, so chopping that many
        // characters leaves the folder.
        const QString folder = path.chopped(FileName.size() + 1);
        if (folder == own ||
            (!ownFolder.isEmpty() && QFileInfo(folder).canonicalFilePath() == ownFolder))
            continue;
        if (Usable(path))
            files.append(path);
    }
    return files;
}

std::optional<QString> SystemSetting(const QString& section, const QString& name) {
    return FirstValue(KeyOf(section, name));
}

std::optional<QString> LockedSetting(const QString& section, const QString& name) {
    // A name that is locked but has no value in any system file still ends in nullopt, through
    // SystemSetting.
    if (!LockedNames().contains(KeyOf(section, name)))
        return std::nullopt;
    return SystemSetting(section, name);
}

bool IsActionLocked(const char* sectionSlashName) {
    // The match is exact and case-sensitive, with no trimming of the argument.
    return LockedNames().contains(QString::fromLatin1(sectionSlashName));
}

bool SchoolServerNamed() {
    const QString school = QStringLiteral("School");
    // A key that is present counts, even when its value is empty.
    return SystemSetting(school, QStringLiteral("Service")).has_value() ||
           SystemSetting(school, QStringLiteral("Connection")).has_value();
}
