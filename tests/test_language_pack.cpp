#include "Error.h"
#include "LanguagePack.h"
#include "PackLines.h"
#include "ShippedPacks.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QStringDecoder>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Lines the program shows; every other line of a complete pack stays empty.
const std::set<qsizetype> kUsedLines = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 12, 13,
                                        14, 15, 16, 17, 18, 19, 20, 21, 32, 33, 34, 37,
                                        38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 64,
                                        // the progress window and its popup entry
                                        65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76,
                                        77, 78, 79, 80, 81, 82};
// The lookup cases below read a pack of the first 65 lines.
constexpr qsizetype kLookupPackLines = 65;
// The shipped packs carry the lines a screen reader says after those, and then
// the lines added later.
constexpr qsizetype kShippedPackLines = PackLine::LastShipped + 1;

// The markers %1, %2... that a line asks the program to fill in.
QSet<QString> Markers(const QString& line) {
    QSet<QString> found;
    static const QRegularExpression marker(QStringLiteral("%[1-9]"));
    for (auto it = marker.globalMatch(line); it.hasNext();)
        found << it.next().captured();
    return found;
}
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QString MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const SumquillError& error) {
        return error.message();
    }
    return {};
}

// What stands at a path that the loader must refuse.
enum class Node { None, Folder, Fifo, Device };

QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

Q_DECLARE_METATYPE(Node)

class TestLanguagePack : public QObject {
    Q_OBJECT
private slots:
    // What a screen reader is handed never has a colon it would read out.
    void spokenTextHasNoColons_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("label") << "Sets: 2. Questions: 10." << "Sets, 2. Questions, 10.";
        QTest::newRow("clock") << "Last played: Tuesday 6:51 PM" << "Last played, Tuesday 6 51 PM";
        QTest::newRow("French spacing") << "Dernière partie : lundi" << "Dernière partie, lundi";
        QTest::newRow("sum kept") << "7 x 8 = ?" << "7 x 8 = ?";
    }
    void spokenTextHasNoColons() {
        QFETCH(QString, text);
        QFETCH(QString, spoken);
        QCOMPARE(SpokenText(text), spoken);
    }

    void lineEnds_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        const QStringList oneTwo = {"One", "Two"};
        QTest::newRow("CR LF") << QByteArray("One\r\nTwo\r\n") << oneTwo;
        QTest::newRow("LF gives the same lines") << QByteArray("One\nTwo\n") << oneTwo;
        QTest::newRow("CR alone") << QByteArray("One\rTwo\r") << oneTwo;
        QTest::newRow("last line without end") << QByteArray("One\nTwo") << oneTwo;
        QTest::newRow("word and CR LF twice")
            << QByteArray("One\r\n\r\n") << QStringList{"One", ""};
        QTest::newRow("LF CR is two ends")
            << QByteArray("One\n\rTwo") << QStringList{"One", "", "Two"};
        QTest::newRow("CR CR is two ends")
            << QByteArray("One\r\rTwo") << QStringList{"One", "", "Two"};
        QTest::newRow("empty line in the middle")
            << QByteArray("One\n\nThree\n") << QStringList{"One", "", "Three"};
        QTest::newRow("blanks and tabs kept")
            << QByteArray(" One \t\n\tTwo  \n  \n") << QStringList{" One \t", "\tTwo  ", "  "};
        QTest::newRow("no comment syntax")
            << QByteArray("# One\n; Two\n// Three") << QStringList{"# One", "; Two", "// Three"};
        QTest::newRow("zero byte ends the text")
            << QByteArray("One\nT\0wo\nThree", 14) << QStringList{"One", "T"};
        QTest::newRow("zero byte after a line end")
            << QByteArray("One\n\0Two\n", 9) << QStringList{"One"};
        QTest::newRow("only a line end") << QByteArray("\r\n") << QStringList{""};
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }
    void lineEnds() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QCOMPARE(ParseLanguagePack(bytes), lines);
    }

    void decoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("UTF-8 accents") << QByteArray("Gr\xC3\xB6\xC3\x9F"
                                                     "e\n\xC3\x89t\xC3\xA9\n")
                                       << QStringList{u"Größe"_s, u"Été"_s};
        QTest::newRow("Windows-1252")
            << QByteArray("Caf\xE9\n5 \x80\n") << QStringList{u"Café"_s, u"5 €"_s};
        // One bad byte anywhere makes the whole file Windows-1252.
        QTest::newRow("valid UTF-8 before a bad byte")
            << QByteArray("\xC3\xA9\n\xE9") << QStringList{u"Ã©"_s, u"é"_s};
        QTest::newRow("UTF-8 cut off at the end")
            << QByteArray("Caf\xC3") << QStringList{u"CafÃ"_s};
        QTest::newRow("byte-order mark stays in line 0")
            << QByteArray("\xEF\xBB\xBFOK\nCancel\n") << QStringList{u"\uFEFFOK"_s, u"Cancel"_s};
    }
    void decoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QCOMPARE(ParseLanguagePack(bytes), lines);
    }

    // A file longer than one read, with a line across the seam, comes in whole.
    void loadsWholeFile() {
        TestEnvironment env;
        const QString path = env.path(QStringLiteral("long.lng"));
        const QByteArray longLine(100 * 1000, 'x');
        WriteFile(path, "First\r\n" + longLine + "\r\nLast");
        LanguageLines lines = {QStringLiteral("stale")};
        LoadLanguagePack(lines, path);
        QCOMPARE(lines, (QStringList{"First", QString::fromLatin1(longLine), "Last"}));
    }

    // A pack is a few kilobytes; a file far larger is refused unread, so that it
    // neither freezes the window nor takes all memory. Up to 1 MiB is read.
    void sizeBound_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("loads");
        QTest::newRow("1 MiB") << (qint64(1) << 20) << true;
        QTest::newRow("1 MiB and a byte") << (qint64(1) << 20) + 1 << false;
        QTest::newRow("2 GiB") << (qint64(2) << 30) << false;
    }
    void sizeBound() {
        QFETCH(qint64, size);
        QFETCH(bool, loads);
        TestEnvironment env;
        const QString path = env.path(QStringLiteral("huge.lng"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write("Line\n") == 5);
            QVERIFY(file.resize(size)); // sparse: the rest reads as zero bytes
        }
        LanguageLines lines = {QStringLiteral("stale")};
        const QString message = MessageOf([&] { LoadLanguagePack(lines, path); });
        if (loads) {
            QCOMPARE(message, QString());
            QCOMPARE(lines, QStringList{"Line"});
        } else {
            QCOMPARE(message, QStringLiteral("Cannot open file \"%1\". The file holds %2 bytes, "
                                             "far more than any language pack (at most 1 MiB)")
                                  .arg(path)
                                  .arg(size));
            QVERIFY(lines.isEmpty());
        }
    }

    // Only a regular file is read; a pipe or a device would block the window or
    // never end, so each is refused at once, also behind a link. Every node is
    // made in the test's own folder, never a system one.
    void openFailure_data() {
        QTest::addColumn<Node>("node");
        QTest::addColumn<bool>("viaLink");
        QTest::addColumn<QString>("reason");
        const QString notRegular = QStringLiteral("Not a regular file");
        QTest::newRow("missing file") << Node::None << false << SystemReason(ENOENT);
        QTest::newRow("link to nothing") << Node::None << true << SystemReason(ENOENT);
        QTest::newRow("directory") << Node::Folder << false << SystemReason(EISDIR);
        QTest::newRow("link to a directory") << Node::Folder << true << SystemReason(EISDIR);
        QTest::newRow("FIFO") << Node::Fifo << false << notRegular;
        QTest::newRow("link to a FIFO") << Node::Fifo << true << notRegular;
        QTest::newRow("character device") << Node::Device << false << notRegular;
    }
    void openFailure() {
        QFETCH(Node, node);
        QFETCH(bool, viaLink);
        QFETCH(QString, reason);
        TestEnvironment env;
        const QString target = env.path(QStringLiteral("pack.lng"));
        const QByteArray name = QFile::encodeName(target);
        switch (node) {
        case Node::None:
            break;
        case Node::Folder:
            QVERIFY(QDir().mkdir(target));
            break;
        case Node::Fifo:
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
            break;
        case Node::Device:
            // The null device's numbers, so that even a loader that opened it
            // would neither block nor change anything.
            if (::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
                QSKIP(qPrintable("mknod: " + SystemReason(errno)));
            break;
        }
        const QString path = viaLink ? env.path(QStringLiteral("link.lng")) : target;
        if (viaLink)
            QCOMPARE(::symlink(name.constData(), QFile::encodeName(path).constData()), 0);

        LanguageLines lines = {QStringLiteral("stale")};
        QCOMPARE(MessageOf([&] { LoadLanguagePack(lines, path); }),
                 QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason));
        QVERIFY(lines.isEmpty());
    }

    void lineLookup_data() {
        QTest::addColumn<qsizetype>("n");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("first") << qsizetype(0) << "Line 0" << QString();
        QTest::newRow("last") << qsizetype(64) << "Line 64" << QString();
        QTest::newRow("-1") << qsizetype(-1) << QString() << "List index out of bounds (-1)";
        QTest::newRow("65") << qsizetype(65) << QString() << "List index out of bounds (65)";
    }
    void lineLookup() {
        QFETCH(qsizetype, n);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QByteArray bytes;
        for (int i = 0; i < kLookupPackLines; ++i)
            bytes += "Line " + QByteArray::number(i) + "\n";
        const LanguageLines lines = ParseLanguagePack(bytes);
        QString found;
        QCOMPARE(MessageOf([&] { found = LanguageLine(lines, n); }), message);
        QCOMPARE(found, text);
    }

    void shippedPack_data() {
        QTest::addColumn<QString>("name");
        for (const ShippedPack& pack : ShippedPacks)
            QTest::newRow(pack.fileName) << QString::fromLatin1(pack.fileName);
    }
    // The table of packs and languages, the packs in the source and those beside
    // the built program are the same nineteen.
    void shippedPacksAreTheTable() {
        QStringList table;
        for (const ShippedPack& pack : ShippedPacks)
            table << QString::fromLatin1(pack.fileName);
        table.sort();
        QCOMPARE(QDir(SUMQUILL_DATA_DIR).entryList({"*.lng"}, QDir::Files, QDir::Name), table);
        for (const QString& name : table)
            QVERIFY2(QFileInfo(QStringLiteral(SUMQUILL_BIN_DIR "/") + name).isFile(),
                     qPrintable(name + " is not beside the program"));
    }
    void shippedPack() {
        QFETCH(QString, name);
        const QString path = QStringLiteral(SUMQUILL_DATA_DIR "/") + name;
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QByteArray bytes = file.readAll();

        // Plain UTF-8: a byte-order mark would show on the OK button, and a stray
        // byte would turn the whole pack into Windows-1252.
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        (void)utf8.decode(bytes);
        QVERIFY(!utf8.hasError());

        LanguageLines lines;
        LoadLanguagePack(lines, path);
        QCOMPARE(lines.size(), kShippedPackLines);
        LanguageLines english;
        LoadLanguagePack(english, QStringLiteral(SUMQUILL_DATA_DIR "/english.lng"));
        for (qsizetype n = 0; n < lines.size(); ++n) {
            const QString& line = lines[n];
            const QByteArray where = name.toUtf8() + " line " + QByteArray::number(n);
            if (n >= PackLine::Spoken::First) {
                // Translated with every number or word the program puts in.
                QVERIFY2(line == line.trimmed() && !line.isEmpty(), where.constData());
                QVERIFY2(Markers(line) == Markers(english[n]), (where + ": markers").constData());
            } else if (kUsedLines.contains(n)) {
                QVERIFY2(!line.isEmpty(), where.constData());
                QVERIFY2(line == line.trimmed(), (where + ": blanks at an end").constData());
            } else {
                QVERIFY2(line.isEmpty(), (where + ": unused line holds text").constData());
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestLanguagePack)
#include "test_language_pack.moc"
