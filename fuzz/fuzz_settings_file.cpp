// A settings file of any bytes, as a child's computer may end up with: reading
// it never crashes, and through the store a write then reads back exactly as
// written, a counter update adds one or starts again at "1", and nothing is
// left beside the file. The input's first line is the text written, the rest is
// the file.
#include "ColourText.h"
#include "Counter.h"
#include "Error.h"
#include "FuzzCheck.h"
#include "SettingsStore.h"
#include "SettingsTable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

namespace {

QString ReadOrError(SettingsStore& store, const QString& section, const QString& name) {
    try {
        return ReadSetting(store, section, name);
    } catch (const SumquillError& error) {
        FUZZ_CHECK(
            error.message() ==
                QStringLiteral("Invalid data type for '%1' in \"%2\"").arg(name, store.filePath()),
            error.message());
        return QStringLiteral("(unreadable)");
    }
}

// What a counter update must leave after `before`: one more, or "1" for a value that is no number.
QString NextCount(const QString& before) {
    const auto count = ParseIntegerText(before, 64);
    if (count && *count < std::numeric_limits<std::int64_t>::max())
        return QString::number(*count + 1);
    return QStringLiteral("1");
}

void WriteFileBytes(const QString& path, QByteArrayView bytes) {
    static qint64 written = 0;
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate), file.errorString());
    FUZZ_CHECK(file.write(bytes.data(), bytes.size()) == bytes.size(), file.errorString());
    // QSettings trusts its cache of a file while size and time stay the same, and
    // file times tick coarsely: a time of its own for every input.
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(1'500'000'000'000 + ++written);
    FUZZ_CHECK(file.setFileTime(time, QFileDevice::FileModificationTime), file.errorString());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // QSettings warns about every unknown type in an "@Variant(...)"; the checks
    // below say all that matters.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // A settings folder of the fuzzer's own, in memory where there is one: every
    // input is written to disk and synced.
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                             ? QStringLiteral("/dev/shm")
                             : QDir::tempPath();
    static QTemporaryDir root(base + QStringLiteral("/sumquill-fuzz-XXXXXX"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.path()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView input(data, qsizetype(size));
    const qsizetype lineEnd = std::find(input.begin(), input.end(), '\n') - input.begin();
    const QString text = QString::fromUtf8(input.first(lineEnd));
    const QByteArrayView file = input.sliced(std::min(lineEnd + 1, input.size()));

    QDir().mkpath(QFileInfo(SettingsFilePath()).absolutePath());
    WriteFileBytes(SettingsFilePath(), file);
    const auto store = OpenSettingsStore();
    for (const char* section : {"Interface", "Stats", "Quiz", "General"})
        for (const char* name : {"Caption", "Play Sounds", "Correct", "SpinEdit1"})
            ReadOrError(*store, section, name);

    WriteSetting(*store, "Interface", "Caption", text);
    const QString expected = text.left(text.indexOf(QChar(u'\0')));
    FUZZ_CHECK(ReadSetting(*store, "Interface", "Caption") == expected, text);

    const QString before = ReadOrError(*store, "Stats", "Correct");
    UpdateCounter(*store, Setting::CorrectCount);
    FUZZ_CHECK(ReadSetting(*store, "Stats", "Correct") == NextCount(before), before);
    FUZZ_CHECK(ReadSetting(*store, "Interface", "Caption") == expected, text);

    const QStringList left = QDir(QFileInfo(SettingsFilePath()).absolutePath())
                                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    FUZZ_CHECK(left == QStringList{QStringLiteral("Sumquill 1.10.ini")}, left.join(u' '));
    return 0;
}
