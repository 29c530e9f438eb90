/*
 * Qt Test cases for platform helpers: preparing text for the screen reader, finishing error-box
 * messages, running code under a guard that shows errors, checking that a path is an existing
 * file, turning packed colour values into a QColor through a palette, and loading Qt's own dialog
 * translations for a language pack. Each data function feeds rows to its test, which fetches the
 * columns by name and compares one helper's result with the row. The translation test relies on
 * call order: NoteDialogLanguage comes first, then LoadDialogTranslations reads the translations
 * for the language it noted.
 */
#include "Accessibility.h"
#include "Colours.h"
#include "DialogLanguage.h"
#include "Error.h"
#include "ErrorBox.h"
#include "Files.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QTranslator>
#include <QtTest>

class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    void errorBoxText_data();
    void errorBoxText();
    void guardShowsTheErrorAndGoesOn();
    void existingFile();
    void drawingColours_data();
    void drawingColours();
    void qtDialogsSpeakThePacksLanguage();
    void speechKeepsHyphensInWords_data();
    void speechKeepsHyphensInWords();
};

void PlatformTest::speechKeepsHyphensInWords_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spoken");
    // Only a hyphen between two word characters becomes U+2010. The rows from "minus sign" on keep
    // the hyphen as typed: next to a space, at an edge, doubled, alone, or in empty text.
    QTest::newRow("in a word") << "one-digit" << u"one\u2010digit"_qs;
    QTest::newRow("twice") << "a-b-c" << u"a\u2010b\u2010c"_qs;
    QTest::newRow("digits") << "2-digit" << u"2\u2010digit"_qs;
    QTest::newRow("accented") << "été-là" << u"été\u2010là"_qs;
    QTest::newRow("minus sign") << "7 - 3 = ?" << "7 - 3 = ?";
    QTest::newRow("negative") << "-3" << "-3";
    QTest::newRow("at the end") << "word-" << "word-";
    QTest::newRow("double") << "a--b" << "a--b";
    QTest::newRow("alone") << "-" << "-";
    QTest::newRow("empty") << "" << "";
}

void PlatformTest::speechKeepsHyphensInWords() {
    QFETCH(QString, text);
    QFETCH(QString, spoken);
    QCOMPARE(ForSpeech(text), spoken);
}

void PlatformTest::errorBoxText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Failed to create key x"
                            << "Failed to create key x.";
    // Brackets and quotes come before the full stop in the character table.
    QTest::newRow("bracket") << "List index out of bounds (70)"
                             << "List index out of bounds (70)";
    QTest::newRow("quote") << "Invalid data type for 'Wrong'"
                           << "Invalid data type for 'Wrong'";
    QTest::newRow("digit") << "Error 7"
                           << "Error 7.";
    // The row expects "Why?." with a full stop added. Of these end marks, only a full stop or an
    // exclamation mark stops the full stop from being added.
    QTest::newRow("question mark") << "Why?"
                                   << "Why?.";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("exclamation mark") << "Oops!"
                                      << "Oops!";
    QTest::newRow("empty") << ""
                           << "";
}

void PlatformTest::errorBoxText() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorBoxText(message), shown);
}

void PlatformTest::guardShowsTheErrorAndGoesOn() {
    QStringList shown;
    SetErrorBoxRecorderForTesting([&](const QString& text) { shown << text; });
    bool after = false;
    // The throw leaves the lambda, so after stays false. RunGuarded still returns normally, and
    // the calls below it run.
    RunGuarded([&] {
        throw SumquillError("Cannot open file \"x\". No such file or directory");
        after = true;
    });
    // A standard exception is shown too, by its text with a full stop added. The empty lambda that
    // follows must show nothing.
    RunGuarded([] { throw std::runtime_error("bad thing"); });
    RunGuarded([] {});
    // The recorder is cleared before any check can return early, so it never keeps a reference to
    // the local list.
    SetErrorBoxRecorderForTesting(nullptr);
    QVERIFY(!after);
    QCOMPARE(shown,
             (QStringList{"Cannot open file \"x\". No such file or directory.", "bad thing."}));
}

void PlatformTest::existingFile() {
    TestEnvironment env;
    const QString file = env.path("a.wav");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QVERIFY(QFile::link(file, env.path("link.wav")));
    // This link points at a file that was never created, so IsExistingFile must follow links and
    // reject a dangling one.
    QVERIFY(QFile::link(env.path("gone.wav"), env.path("dangling.wav")));
    QVERIFY(IsExistingFile(file));
    QVERIFY(IsExistingFile(env.path("link.wav")));
    QVERIFY(!IsExistingFile(env.path("dangling.wav")));
    // A directory is not a file.
    QVERIFY(!IsExistingFile(env.programDirectory()));
    QVERIFY(!IsExistingFile(env.path("missing.wav")));
    QVERIFY(!IsExistingFile(QString()));
}

void PlatformTest::drawingColours_data() {
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("red") << 0x000000FFu << QColor(255, 0, 0);
    // The low byte is red, then green, then blue: 0x00123456 gives red 0x56, green 0x34 and blue
    // 0x12.
    QTest::newRow("bytes are blue, green, red") << 0x00123456u << QColor(0x56, 0x34, 0x12);
    // With the top byte 0xFF the low byte is a system index looked up in the palette: 0x0F gives
    // Button here. An index with no mapping (0xC8) falls back to WindowText, as the default does.
    QTest::newRow("button face from the palette") << 0xFF00000Fu << QColor(1, 2, 3);
    QTest::newRow("default is the text colour") << 0x20000000u << QColor(4, 5, 6);
    QTest::newRow("none is transparent") << 0x1FFFFFFFu << QColor(Qt::transparent);
    QTest::newRow("unknown system index") << 0xFF0000C8u << QColor(4, 5, 6);
}

void PlatformTest::drawingColours() {
    QFETCH(quint32, value);
    QFETCH(QColor, colour);
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Button, QColor(1, 2, 3));
    palette.setColor(QPalette::Active, QPalette::WindowText, QColor(4, 5, 6));
    QCOMPARE(ToQColor(value, palette), colour);
}

void PlatformTest::qtDialogsSpeakThePacksLanguage() {
    // Qt's own translations of the language noted last, one set at a time; the
    // pack is known by its file name, wherever it lies.
    const auto loaded = [] {
        const auto translators = qApp->findChildren<QTranslator*>();
        QStringList files;
        for (const QTranslator* translator : translators)
            files << QFileInfo(translator->filePath()).fileName();
        return files;
    };
    const struct {
        const char* pack;
        QStringList files;
    } cases[] = {
        {"/somewhere/deutsch.lng", {"qtbase_de.qm"}},
        // Qt has Brazilian Portuguese only, and Nynorsk for Norwegian.
        {"/usr/share/sumquill/portugues.lng", {"qtbase_pt_BR.qm"}},
        {"norsk.lng", {"qtbase_nn.qm"}},
        // English is Qt's own; Qt has no Greek: its English words stay.
        {"english.lng", {}},
        {"ellinika.lng", {}},
        {"russkiy.lng", {"qtbase_ru.qm"}},
    };
    for (const auto& c : cases) {
        NoteDialogLanguage(QString::fromLatin1(c.pack));
        LoadDialogTranslations();
        // Each pass replaces the previous set rather than adding to it. English and Greek leave no
        // translator installed.
        QCOMPARE(loaded(), c.files);
    }
    // Nothing is read again while the language stays.
    QTranslator* russian = qApp->findChild<QTranslator*>();
    LoadDialogTranslations();
    // The same pointer shows the translator was kept, not read again.
    QCOMPARE(qApp->findChild<QTranslator*>(), russian);
    // Noting English again removes Qt's translations before the test ends.
    NoteDialogLanguage(QStringLiteral("english.lng"));
    LoadDialogTranslations();
}

QTEST_MAIN(PlatformTest)
#include "test_platform.moc"
