// The settings dialog, opened from the main window's popup menu, with the
// platform's file and colour pickers faked.
#include "DialogFixture.h"
#include "Product.h"
#include "ShippedPacks.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QWindow>

// Each test builds a DialogFixture from settings given by bare name and opens the settings dialog
// through a callback that closes it. Afterwards it reads the file with StoredInterfaceText or
// WholeFile.
class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    void fillsEveryControl();
    void okWithNothingChangedRewritesEveryValue();
    void switchesShowNoOnlyForExactNo_data();
    void switchesShowNoOnlyForExactNo();
    void emptyCaptionStoresABlank();
    void captionIsKeptAndShownWhole();
    void restoreDefaultsThenCancelChangesNothing();
    void storedColours_data();
    void storedColours();
    void pickedColours_data();
    void pickedColours();
    void cancelledColourChangesNothing();
    void browsing_data();
    void browsing();
    void soundRowsFollowTheSwitch();
    void okRelabelsTheMenuOnView_data();
    void okRelabelsTheMenuOnView();
    void unreadablePackAtOkKeepsThePreviousWords();
    void shortPackStillFillsEveryControl();
    void unreadableSettingIsLeftAlone();
    void lockedSettingsAreShownButNeverStored();
    void okAndCancelWordsFit_data();
    void okAndCancelWordsFit();
    void tabOrder();
    void everyWayOfClosingDestroysTheDialog_data();
    void everyWayOfClosingDestroysTheDialog();
};

void DialogsTest::fillsEveryControl() {
    // German pack with sounds off. The window's title is then changed, so the caption box can be
    // seen to take the window's shown title rather than the stored one.
    DialogFixture f({{"Language Pack", DataFile("deutsch.lng")}, {"Play Sounds", "No"}});
    const LanguageLines german = Pack("deutsch.lng");
    f.w().setWindowTitle("Shown, not stored");
    const QString dir = f.env.programDirectory();
    QVERIFY(f.settings([&](TForm4& d) {
        QCOMPARE(d.windowTitle(), german[10]);
        QCOMPARE(d.size(), QSize(313, 328));
        // The main window's caption as shown, not the stored one.
        QCOMPARE(d.edit(1)->text(), QStringLiteral("Shown, not stored"));
        QCOMPARE(d.edit(1)->toolTip(), d.edit(1)->text());
        // Pairs of (label, pack line): each label shows that line followed by ":". For example,
        // label 4 shows german[32] + ":".
        const QList<QPair<int, int>> rowLabels{{4, 32}, {1, 33}, {3, 37}, {11, 39}, {12, 43}};
        for (const auto& [label, line] : rowLabels)
            QCOMPARE(d.label(label)->caption(), german[line] + ":");
        // Labels 5 to 10 head the six sound rows: row 3 reads german[41] + " 3:".
        for (int row = 1; row <= 6; ++row)
            QCOMPARE(d.label(4 + row)->caption(), german[41] + QStringLiteral(" %1:").arg(row));
        for (int yes : {1, 3}) {
            QCOMPARE(d.radioButton(yes)->text(), german[2]);
            QCOMPARE(d.radioButton(yes + 1)->text(), german[3]);
        }
        // The fixture's menus come at once; sounds are off.
        QVERIFY(d.radioButton(2)->isChecked());
        QVERIFY(d.radioButton(4)->isChecked());
        for (int browse = 2; browse <= 8; ++browse)
            QCOMPARE(d.button(browse)->text(), german[34]);
        QCOMPARE(d.button(9)->text(), german[48]);
        QCOMPARE(d.bitBtn1()->text(), german[0]);
        QCOMPARE(d.bitBtn2()->text(), german[1]);
        QVERIFY(d.bitBtn1()->isDefault());
        QCOMPARE(d.edit(3)->text(), DataFile("deutsch.lng"));
        QCOMPARE(d.edit(3)->toolTip(), d.edit(3)->text());
        QVERIFY(d.edit(3)->isReadOnly());
        for (int i = 0; i < 6; ++i) {
            const QString path = dir + u'/' + DefaultSoundFiles[i];
            QCOMPARE(d.edit(4 + i)->text(), path);
            QCOMPARE(d.edit(4 + i)->toolTip(), path);
            QCOMPARE(d.speedButton(i + 1)->toolTip(), german[40] + u' ' + DefaultSoundFiles[i]);
        }
        for (int i = 0; i < 6; ++i)
            QCOMPARE(d.panel(3 + i)->toolTip(), german[44 + i / 2]);
        QCOMPARE(d.label(13)->caption(), german[47]);
        QCOMPARE(d.label(14)->caption(), german[47]);
        QVERIFY(d.label(13)->font().bold());
        QCOMPARE(d.label(13)->textColour(), QColor(Qt::white));
        QCOMPARE(d.label(14)->textColour(), QColor(Qt::black));
        QCOMPARE(d.label(13)->pos(), QPoint(121, 273));
        // The sample is painted over its shadow, the foreground squares over theirs.
        const QObjectList children = d.children();
        QVERIFY(children.indexOf(d.label(13)) > children.indexOf(d.label(14)));
        for (int foreground : {3, 5, 7})
            QVERIFY(children.indexOf(d.panel(foreground)) >
                    children.indexOf(d.panel(foreground + 1)));
        d.bitBtn2()->click();
    }));
    QCOMPARE(f.errors, QStringList());
}

void DialogsTest::okWithNothingChangedRewritesEveryValue() {
    // Paths keep their letter case: lower-cased, none of these would be found.
    DialogFixture f({{"Sound1", "/Music/Wind.WAV"}, {"Sound6", "/Music/Ding Dong.Wav"}});
    const QMap<QString, QVariant> before = WholeFile();
    QVERIFY(f.settings([](TForm4& d) { Click(d.bitBtn1()); }));
    const QMap<QString, QVariant> after = WholeFile();
    QCOMPARE(after.keys(), before.keys());
    // With nothing changed, the six colour keys are the only values that may differ after OK,
    // because OK writes them as colour names.
    const QMap<QString, QString> named{{"Interface/Text Foreground Color", "clWhite"},
                                       {"Interface/Text Background Color", "clBlack"},
                                       {"Interface/Correct Foreground Color", "clLime"},
                                       {"Interface/Correct Background Color", "clBlack"},
                                       {"Interface/Wrong Foreground Color", "clRed"},
                                       {"Interface/Wrong Background Color", "clBlack"}};
    for (const QString& key : before.keys())
        QCOMPARE(after[key], named.contains(key) ? QVariant(named[key]) : before[key]);
    QCOMPARE(StoredInterfaceText("Sound1"), QStringLiteral("/Music/Wind.WAV"));
    QCOMPARE(StoredInterfaceText("Animated Buttons"), QStringLiteral("No"));
    // Play Sounds, not set by this fixture, comes back Yes.
    QCOMPARE(StoredInterfaceText("Play Sounds"), QStringLiteral("Yes"));
    QCOMPARE(f.errors, QStringList());
}

// Only the exact text "No" checks the No button. Lower case, empty, or a leading blank all show
// Yes, and OK then writes "Yes" over the odd text.
void DialogsTest::switchesShowNoOnlyForExactNo_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("yesShown");
    QTest::addColumn<QString>("storedBack");
    QTest::newRow("Yes") << "Yes" << true << "Yes";
    QTest::newRow("No") << "No" << false << "No";
    QTest::newRow("no") << "no" << true << "Yes";
    QTest::newRow("NO") << "NO" << true << "Yes";
    QTest::newRow("yes") << "yes" << true << "Yes";
    QTest::newRow("empty") << "" << true << "Yes";
    QTest::newRow("blank before No") << " No" << true << "Yes";
}

void DialogsTest::switchesShowNoOnlyForExactNo() {
    QFETCH(QString, stored);
    QFETCH(bool, yesShown);
    QFETCH(QString, storedBack);
    DialogFixture f({{"Animated Buttons", stored}, {"Play Sounds", stored}});
    QVERIFY(f.settings([&](TForm4& d) {
        for (int yes : {1, 3}) {
            QCOMPARE(d.radioButton(yes)->isChecked(), yesShown);
            QCOMPARE(d.radioButton(yes + 1)->isChecked(), !yesShown);
        }
        Click(d.bitBtn1());
    }));
    QCOMPARE(StoredInterfaceText("Animated Buttons"), storedBack);
    QCOMPARE(StoredInterfaceText("Play Sounds"), storedBack);
}

void DialogsTest::emptyCaptionStoresABlank() {
    DialogFixture f;
    QVERIFY(f.settings([](TForm4& d) {
        d.edit(1)->clear();
        QCOMPARE(d.edit(1)->toolTip(), QString());
        Click(d.bitBtn1());
    }));
    // An emptied caption is stored as a single blank, and the window's title becomes that blank
    // too.
    QCOMPARE(StoredInterfaceText("Caption"), QStringLiteral(" "));
    QCOMPARE(f.w().windowTitle(), QStringLiteral(" "));
}

// Longer than a line edit takes by default, and with Qt's modified mark in it:
// OK with nothing changed stores it as it was, and the title shows it all.
void DialogsTest::captionIsKeptAndShownWhole() {
    // 25 characters repeated 4000 times, which gives 100,000. "[*]" is Qt's placeholder for the
    // modified mark. Comparing windowHandle()->title() shows the text reaches the platform window
    // literally and uncut.
    const QString caption = QStringLiteral("Sums [*] for Anna [*][*] ").repeated(4000);
    DialogFixture f({{"Caption", caption}});
    QCOMPARE(f.w().windowHandle()->title(), caption);
    QVERIFY(f.settings([](TForm4& d) { Click(d.bitBtn1()); }));
    QCOMPARE(StoredInterfaceText("Caption"), caption);
    QCOMPARE(f.w().windowHandle()->title(), caption);
    QCOMPARE(f.errors, QStringList());
}

void DialogsTest::restoreDefaultsThenCancelChangesNothing() {
    DialogFixture f({{"Caption", "Mine"},
                     {"Play Sounds", "No"},
                     {"Language Pack", DataFile("deutsch.lng")},
                     {"Sound3", "/Music/Fall.WAV"},
                     {"Text Foreground Color", "clYellow"},
                     {"Wrong Background Color", "clNavy"}});
    // Restore defaults changes every control in the dialog. Cancel afterwards must still leave the
    // whole file, the title and the operation word as they were.
    const QMap<QString, QVariant> before = WholeFile();
    const QString operationWord = f.w().button(1)->text();
    f.chosenColour = QColor(Qt::blue);
    QVERIFY(f.settings([&](TForm4& d) {
        // With chosenColour set, the click picks blue for panel 7 and moves the sample over the
        // wrong pair at x 249. Restore defaults later brings it back to 121.
        Click(d.panel(7)); // the sample moves under the wrong pair
        QCOMPARE(d.label(13)->x(), 249);
        Click(d.button(9));
        QCOMPARE(d.edit(1)->text(), QStringLiteral("Sumquill 1.00"));
        QCOMPARE(d.edit(1)->toolTip(), QStringLiteral("Sumquill 1.00"));
        QVERIFY(d.radioButton(1)->isChecked());
        QVERIFY(d.radioButton(3)->isChecked());
        // The pack of the user's language (see main), not English.
        QCOMPARE(d.edit(3)->text(), ProgramFile("svenska.lng"));
        QCOMPARE(d.edit(3)->toolTip(), ProgramFile("svenska.lng"));
        for (int i = 0; i < 6; ++i) {
            const QString path = ProgramFile(qPrintable(DefaultSoundFiles[i]));
            QCOMPARE(d.edit(4 + i)->text(), path);
            QCOMPARE(d.edit(4 + i)->toolTip(), path);
            // Enabled again, because Restore defaults switches sounds back on.
            QVERIFY(d.edit(4 + i)->isEnabled());
            QCOMPARE(d.speedButton(i + 1)->toolTip(), "Play " + DefaultSoundFiles[i]);
        }
        // Colours are in 0x00BBGGRR order, as pickedColours shows with QColor(1,2,3) stored as
        // "$00030201". So 0x0000FF00 is green and 0x000000FF is red.
        const QList<ColourValue> defaults{0x00FFFFFF, 0, 0x0000FF00, 0, 0x000000FF, 0};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(d.panel(3 + i)->colour(), defaults[i]);
        QCOMPARE(d.label(13)->x(), 121);
        QCOMPARE(d.label(14)->x(), 123);
        QCOMPARE(d.label(13)->textColour(), QColor(Qt::white));
        QCOMPARE(d.label(14)->textColour(), QColor(Qt::black));
        Click(d.bitBtn2());
    }));
    QCOMPARE(WholeFile(), before);
    QCOMPARE(f.w().windowTitle(), QStringLiteral("Mine"));
    QCOMPARE(f.w().button(1)->text(), operationWord);
}

// Decimal "255" is 0x000000FF, written back as clRed. A colour with no name stays hex, and a
// system colour keeps its name. Unreadable text is reported, shows white, and is replaced by
// clWhite on OK.
void DialogsTest::storedColours_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<ColourValue>("shown");
    QTest::addColumn<QString>("storedBack");
    QTest::addColumn<QStringList>("errors");
    QTest::newRow("decimal 255") << "255" << ColourValue(0x000000FF) << "clRed" << QStringList();
    QTest::newRow("seeded white") << "$00FFFFFF" << ColourValue(0x00FFFFFF) << "clWhite"
                                  << QStringList();
    QTest::newRow("no name") << "$00123456" << ColourValue(0x00123456) << "$00123456"
                             << QStringList();
    QTest::newRow("system colour")
        << "clBtnFace" << SystemColour(15) << "clBtnFace" << QStringList();
    // Reported; the square shows the default, which OK stores over the bad text.
    QTest::newRow("no colour") << "white-ish" << ColourValue(0x00FFFFFF) << "clWhite"
                               << QStringList{"'white-ish' is not a valid integer value."};
}

void DialogsTest::storedColours() {
    QFETCH(QString, stored);
    QFETCH(ColourValue, shown);
    QFETCH(QString, storedBack);
    QFETCH(QStringList, errors);
    DialogFixture f({{"Text Foreground Color", stored}, {"Wrong Background Color", "clYellow"}});
    // The main window reports the bad colour while it is built. Clearing here leaves only the
    // dialog's own report to compare.
    f.errors.clear(); // the main window's own report of a bad colour
    QVERIFY(f.settings([&](TForm4& d) {
        QCOMPARE(d.panel(3)->colour(), shown);
        QCOMPARE(d.label(13)->textColour(), ToQColor(shown));
        // A bad colour stops nothing: the squares after it show their values.
        QCOMPARE(d.panel(8)->colour(), ColourValue(0x0000FFFF));
        Click(d.bitBtn1());
    }));
    QCOMPARE(StoredInterfaceText("Text Foreground Color"), storedBack);
    QCOMPARE(StoredInterfaceText("Wrong Background Color"), QStringLiteral("clYellow"));
    QCOMPARE(f.errors, errors);
}

// The sample sits over the pair of the clicked square, at x 121, 185 and 249 (steps of 64). Its
// shadow, 2 px right, takes the pair's background colour. The stored hex is blue, green and red in
// upper-case digits.
void DialogsTest::pickedColours_data() {
    QTest::addColumn<int>("panel");
    QTest::addColumn<QColor>("picked");
    QTest::addColumn<QString>("storedText");
    QTest::addColumn<int>("sampleLeft");
    QTest::addColumn<QColor>("sampleColour");
    QTest::addColumn<QColor>("shadowColour");
    QTest::newRow("correct background, no name")
        << 6 << QColor(1, 2, 3) << "$00030201" << 185 << QColor(Qt::green) << QColor(1, 2, 3);
    QTest::newRow("wrong foreground, upper-case digits")
        << 7 << QColor(0xAB, 0xCD, 0xEF) << "$00EFCDAB" << 249 << QColor(0xAB, 0xCD, 0xEF)
        << QColor(Qt::black);
    QTest::newRow("text background, named")
        << 4 << QColor(Qt::yellow) << "clYellow" << 121 << QColor(Qt::white) << QColor(Qt::yellow);
}

void DialogsTest::pickedColours() {
    QFETCH(int, panel);
    QFETCH(QColor, picked);
    QFETCH(QString, storedText);
    QFETCH(int, sampleLeft);
    QFETCH(QColor, sampleColour);
    QFETCH(QColor, shadowColour);
    DialogFixture f;
    f.chosenColour = picked;
    QVERIFY(f.settings([&](TForm4& d) {
        const QColor before = ToQColor(d.panel(panel)->colour());
        Click(d.panel(panel));
        // The picker is opened with the square's current colour.
        QCOMPARE(f.colourRequests, QList<QColor>{before});
        QCOMPARE(ToQColor(d.panel(panel)->colour()), picked);
        QCOMPARE(d.label(13)->x(), sampleLeft);
        QCOMPARE(d.label(14)->x(), sampleLeft + 2);
        QCOMPARE(d.label(13)->y(), 273);
        QCOMPARE(d.label(13)->textColour(), sampleColour);
        QCOMPARE(d.label(14)->textColour(), shadowColour);
        Click(d.bitBtn1());
    }));
    // ColourSettings is indexed from panel 3.
    QCOMPARE(StoredInterfaceText(ColourSettings[panel - 3]), storedText);
}

void DialogsTest::cancelledColourChangesNothing() {
    DialogFixture f;
    f.chosenColour = QColor(Qt::magenta);
    QVERIFY(f.settings([&](TForm4& d) {
        // Picks magenta for the correct foreground, moving the sample to 185. The second pick is
        // cancelled, so panel 8 stays black and the sample does not move.
        Click(d.panel(5));
        f.chosenColour.reset();
        Click(d.panel(8));
        QCOMPARE(f.colourRequests.size(), 2);
        QCOMPARE(d.panel(8)->colour(), ColourValue(0));
        QCOMPARE(d.label(13)->x(), 185);
        QCOMPARE(d.label(13)->textColour(), QColor(Qt::magenta));
        QCOMPARE(d.label(14)->textColour(), QColor(Qt::black));
        Click(d.bitBtn2());
    }));
}

// Button n browses for edit n+1, and speedButton n−2 is that row's play button. The pack row gives
// 0, meaning no play button; for example, button 5 pairs with edit 6 and speedButton 3.
void DialogsTest::browsing_data() {
    QTest::addColumn<int>("browse");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("filter");
    // Button2 browses for the pack (Edit3), Button5 for Sound3 (Edit6, SpeedButton3).
    QTest::newRow("language pack") << 2 << "Language Pack" << DataFile("nederlands.lng")
                                   << Pack("deutsch.lng")[38] + " (*.lng)";
    QTest::newRow("sound") << 5 << "Sound3"
                           << "/Music/My Sounds/Fall.WAV" << Pack("deutsch.lng")[42] + " (*.wav)";
}

void DialogsTest::browsing() {
    QFETCH(int, browse);
    QFETCH(QString, setting);
    QFETCH(QString, chosen);
    QFETCH(QString, filter);
    DialogFixture f({{"Language Pack", DataFile("deutsch.lng")}});
    const int edit = browse + 1;
    const int play = browse - 2;
    QVERIFY(f.settings([&](TForm4& d) {
        const QString before = d.edit(edit)->text();
        const QString playHint = play > 0 ? d.speedButton(play)->toolTip() : QString();
        if (play > 0)
            QCOMPARE(playHint, Pack("deutsch.lng")[40] + " fall.wav");
        // Cancelled: the box, its hint and the play hint stay as they were.
        Click(d.button(browse));
        QCOMPARE(d.edit(edit)->text(), before);
        QCOMPARE(d.edit(edit)->toolTip(), before);
        if (play > 0)
            QCOMPARE(d.speedButton(play)->toolTip(), playHint);

        f.chosenFile = chosen;
        Click(d.button(browse));
        // Both requests are recorded: the cancelled one and this one. The folder is the current
        // text up to and including its last "/", so "/a/b.wav" gives "/a/".
        QCOMPARE(f.fileRequests.size(), 2);
        const FileDialogRequest& request = f.fileRequests.last();
        QCOMPARE(request.fileName, before);
        QCOMPARE(request.folder, before.left(before.lastIndexOf(u'/') + 1));
        QCOMPARE(request.filter, filter);
        QCOMPARE(d.edit(edit)->text(), chosen);
        QCOMPARE(d.edit(edit)->toolTip(), chosen);
        // Whatever the pack, the new hint uses the English word.
        if (play > 0)
            QCOMPARE(d.speedButton(play)->toolTip(),
                     "Play " + chosen.mid(chosen.lastIndexOf('/') + 1));
        Click(d.bitBtn1());
    }));
    QCOMPARE(StoredInterfaceText(setting), chosen);
    QCOMPARE(f.errors, QStringList());
}

void DialogsTest::soundRowsFollowTheSwitch() {
    DialogFixture f({{"Play Sounds", "No"}, {"Sound2", "/Music/Lift.wav"}});
    QVERIFY(f.settings([&](TForm4& d) {
        // Sounds off disables each row's edit, browse button and play button but never its label.
        // The pack row stays enabled either way.
        const auto rowsEnabled = [&d](bool enabled) {
            for (int row = 1; row <= 6; ++row) {
                QCOMPARE(d.edit(3 + row)->isEnabled(), enabled);
                QCOMPARE(d.button(2 + row)->isEnabled(), enabled);
                QCOMPARE(d.speedButton(row)->isEnabled(), enabled);
                QVERIFY(d.label(4 + row)->isEnabled());
            }
            QVERIFY(d.edit(3)->isEnabled());
            QVERIFY(d.button(2)->isEnabled());
        };
        rowsEnabled(false);
        Click(d.radioButton(3));
        rowsEnabled(true);
        // The preview plays while "Play Sounds" still holds "No".
        Click(d.speedButton(2));
        QCOMPARE(f.sounds, QStringList{"/Music/Lift.wav"});
        Click(d.radioButton(4));
        rowsEnabled(false);
        Click(d.bitBtn2());
    }));
    // Cancelled, so the switch's change is never stored.
    QCOMPARE(StoredInterfaceText("Play Sounds"), QStringLiteral("No"));
}

void DialogsTest::okRelabelsTheMenuOnView_data() {
    QTest::addColumn<bool>("operationMenu");
    QTest::newRow("operation menu at rest") << true;
    QTest::newRow("level menu") << false;
}

void DialogsTest::okRelabelsTheMenuOnView() {
    QFETCH(bool, operationMenu);
    DialogFixture f;
    TForm1& w = f.w();
    // Clicking button 1 leaves the operation menu for the level menu.
    if (!operationMenu)
        Click(w.button(1));
    QCOMPARE(w.OperationMenuAtRest(), operationMenu);
    const LanguageLines german = Pack("deutsch.lng");
    f.chosenFile = DataFile("deutsch.lng");
    f.chosenColour = QColor(Qt::magenta);
    QVERIFY(f.settings([&](TForm4& d) {
        Click(d.button(2));
        Click(d.panel(3));
        Click(d.bitBtn1());
        // The popup menu has the new words at once.
        QCOMPARE(w.settings1()->text(), german[10] + "...");
        QCOMPARE(w.about1()->text(), german[12] + "...");
    }));
    QCOMPARE(w.languageLines(), german);
    QCOMPARE(w.label(4)->textColour(), QColor(Qt::magenta));
    QCOMPARE(w.label(5)->textColour(), QColor(Qt::black));
    // Only the menu on view is relabelled. On the operation menu, button 5 keeps "Level &1"; on
    // the level menu, button 1 keeps "Add (+)".
    if (operationMenu) {
        QCOMPARE(w.button(1)->text(), german[4] + " (+)");
        QCOMPARE(w.button(4)->text(), german[7] + " (:)");
        QCOMPARE(w.bitBtn1()->text(), german[8]);
        QCOMPARE(w.button(5)->text(), QStringLiteral("Level &1"));
    } else {
        QCOMPARE(w.button(5)->text(), german[13] + " &1");
        QCOMPARE(w.button(7)->text(), german[13] + " &3");
        // The prompt joins its lines with "\r". Labels 4 and 5 carry the same text, both 225 wide.
        QCOMPARE(w.label(4)->caption(),
                 QStringLiteral("W\u00E4hle eine Stufe:\r"
                                "\rStufe 1: Einstellige Zahlen"
                                "\rStufe 2: Eine zweistellige und eine einstellige Zahl"
                                "\rStufe 3: Zwei zweistellige Zahlen"));
        QVERIFY(w.label(4)->caption().startsWith(german[14] + "\r\r" + german[13] + " 1: "));
        QCOMPARE(w.label(4)->width(), 225);
        QCOMPARE(w.label(5)->caption(), w.label(4)->caption());
        QCOMPARE(w.label(5)->width(), 225);
        QCOMPARE(w.button(1)->text(), QStringLiteral("Add (+)"));
    }
}

// The chosen pack does not exist. OK reports the open error once, still stores every value, and
// the window keeps its earlier words.
void DialogsTest::unreadablePackAtOkKeepsThePreviousWords() {
    DialogFixture f;
    const LanguageLines english = f.w().languageLines();
    f.chosenFile = f.env.path("removed.lng");
    QVERIFY(f.settings([&](TForm4& d) {
        Click(d.button(2));
        d.edit(1)->setText("New caption");
        Click(d.bitBtn1());
    }));
    QCOMPARE(f.errors, QStringList{QStringLiteral("Cannot open file \"%1\". No such file or "
                                                  "directory.")
                                       .arg(*f.chosenFile)});
    // Everything was stored; the window keeps a complete set of words.
    QCOMPARE(StoredInterfaceText("Language Pack"), *f.chosenFile);
    QCOMPARE(StoredInterfaceText("Caption"), QStringLiteral("New caption"));
    QCOMPARE(f.w().languageLines(), english);
    QCOMPARE(f.w().settings1()->text(), QStringLiteral("Settings..."));
}

void DialogsTest::shortPackStillFillsEveryControl() {
    DialogFixture f({{"Sound4", "/Music/Oops.wav"}});
    const QString pack = f.env.path("short.lng");
    // A 20-line pack is loaded into the window and also written to the file, so OK writes the same
    // path back.
    WritePack(pack, 20);
    f.w().setLanguageLines(Loaded(pack));
    QSettings(SettingsFilePath(), QSettings::IniFormat).setValue("Interface/Language Pack", pack);
    QVERIFY(f.settings([&](TForm4& d) {
        QCOMPARE(f.errors, QStringList{"List index out of bounds (20)"});
        QCOMPARE(d.windowTitle(), QStringLiteral("Line 10"));
        QCOMPARE(d.radioButton(1)->text(), QStringLiteral("Line 2"));
        // The words the pack lacks are the built-in English ones.
        QCOMPARE(d.label(4)->caption(), QStringLiteral("Window title:"));
        QCOMPARE(d.button(9)->text(), QStringLiteral("Restore defaults"));
        QCOMPARE(d.edit(7)->text(), QStringLiteral("/Music/Oops.wav"));
        Click(d.bitBtn1());
    }));
    QCOMPARE(StoredInterfaceText("Sound4"), QStringLiteral("/Music/Oops.wav"));
    QCOMPARE(StoredInterfaceText("Language Pack"), pack);
    QCOMPARE(StoredInterfaceText("Text Foreground Color"), QStringLiteral("clWhite"));
    QCOMPARE(f.errors.size(), 1);
}

void DialogsTest::unreadableSettingIsLeftAlone() {
    // Not text: the store cannot read it, so the box stays empty.
    DialogFixture f({{"Sound2", QStringList{"lift", "wav"}}});
    QVERIFY(f.settings([&](TForm4& d) {
        QCOMPARE(f.errors,
                 QStringList{"Invalid data type for 'Sound2' in \"" + SettingsFilePath() + '"'});
        QCOMPARE(d.edit(5)->text(), QString());
        Click(d.bitBtn1());
    }));
    QCOMPARE(StoredInterfaceValue("Sound2").typeId(), QMetaType::QStringList);
    QCOMPARE(StoredInterfaceText("Text Foreground Color"), QStringLiteral("clWhite"));

    // Once the user picks a file for it, OK stores that.
    f.chosenFile = "/Music/Lift.wav";
    QVERIFY(f.settings([](TForm4& d) {
        // Button 4 browses for Sound2 in edit 5. A chosen file replaces the list on OK.
        Click(d.button(4));
        Click(d.bitBtn1());
    }));
    QCOMPARE(StoredInterfaceText("Sound2"), QStringLiteral("/Music/Lift.wav"));
}

// The administrator's locked values show, disabled and saying why; OK and
// Restore defaults leave them, and the user's file, alone.
void DialogsTest::lockedSettingsAreShownButNeverStored() {
    // A system-wide settings file with the same relative name, found through XDG_CONFIG_DIRS. Its
    // Administrator Locked entry lists full keys separated by ", ".
    QTemporaryDir etc;
    const QString system = etc.filePath(QStringLiteral(SUMQUILL_SETTINGS_FILE));
    QVERIFY(QDir().mkpath(QFileInfo(system).absolutePath()));
    QFile file(system);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Interface]\nPlay Sounds=Yes\nSound2=/School/Lift.wav\n"
               "[Administrator]\nLocked=Interface/Play Sounds, Interface/Sound2\n");
    file.close();
    // Set before the fixture opens the store, and unset once the fixture's scope has ended.
    qputenv("XDG_CONFIG_DIRS", etc.path().toUtf8());
    const QString why = QStringLiteral("Set by the school's administrator");
    {
        DialogFixture f({{"Play Sounds", "No"}, {"Sound2", "/Music/Mine.wav"}});
        QVERIFY(f.settings([&](TForm4& d) {
            // The locked Yes is shown instead of the user's No.
            QVERIFY(d.radioButton(3)->isChecked());
            for (QWidget* locked :
                 {static_cast<QWidget*>(d.radioButton(3)), static_cast<QWidget*>(d.radioButton(4)),
                  static_cast<QWidget*>(d.edit(5)), static_cast<QWidget*>(d.button(4))}) {
                QVERIFY(!locked->isEnabled());
                QCOMPARE(locked->toolTip(), why);
                QVERIFY(locked->accessibleDescription().endsWith(why));
            }
            QCOMPARE(d.edit(5)->text(), QStringLiteral("/School/Lift.wav"));
            // Its neighbours stay free, the switch's sound rows included.
            QVERIFY(d.radioButton(2)->isEnabled());
            QVERIFY(d.edit(4)->isEnabled());
            QVERIFY(d.speedButton(2)->isEnabled());
            // Restore defaults skips the locked edit. Radio 2 is clicked again afterwards so that
            // Animated Buttons is stored as No.
            Click(d.radioButton(2));
            Click(d.button(9));
            QCOMPARE(d.edit(5)->text(), QStringLiteral("/School/Lift.wav"));
            QVERIFY(!d.edit(5)->isEnabled());
            Click(d.radioButton(2));
            Click(d.bitBtn1());
        }));
        // The user's file keeps the user's own values for the locked keys.
        QCOMPARE(StoredInterfaceText("Animated Buttons"), QStringLiteral("No"));
        QCOMPARE(StoredInterfaceText("Play Sounds"), QStringLiteral("No"));
        QCOMPARE(StoredInterfaceText("Sound2"), QStringLiteral("/Music/Mine.wav"));
    }
    qunsetenv("XDG_CONFIG_DIRS");
}

void DialogsTest::okAndCancelWordsFit_data() {
    QTest::addColumn<QString>("pack");
    // One row per shipped pack.
    for (const ShippedPack& pack : ShippedPacks)
        QTest::newRow(pack.fileName) << DataFile(pack.fileName);
}

void DialogsTest::okAndCancelWordsFit() {
    QFETCH(QString, pack);
    DialogFixture f({{"Language Pack", pack}});
    QVERIFY(f.settings([](TForm4& d) {
        for (QPushButton* button : {d.bitBtn1(), d.bitBtn2()}) {
            // Buttons keep their 75×25 size and 18 px icon, so each word must fit the room left
            // for its caption. The failure message names the word.
            QCOMPARE(button->size(), QSize(75, 25));
            QCOMPARE(button->iconSize(), QSize(18, 18));
            QVERIFY2(CaptionWidth(*button) <= CaptionRoom(*button), qPrintable(button->text()));
        }
        QCOMPARE(d.bitBtn1()->font(), d.bitBtn2()->font());
        d.reject();
    }));
}

void DialogsTest::tabOrder() {
    DialogFixture f;
    QVERIFY(f.settings([](TForm4& d) {
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        // Animated menus are off, sounds on: the selected radio buttons take
        // part, each sound row from its play button on, and the colour squares.
        QList<QWidget*> expected{d.edit(1), d.radioButton(2), d.edit(3), d.button(2),
                                 d.radioButton(3)};
        for (int row = 1; row <= 6; ++row)
            expected << d.speedButton(row) << d.edit(3 + row) << d.button(2 + row);
        for (int panel = 3; panel <= 8; ++panel)
            expected << d.panel(panel);
        // Ends with edit 1 again, proving that Tab wraps around the dialog.
        expected << d.button(9) << d.bitBtn1() << d.bitBtn2() << d.edit(1);
        d.edit(1)->setFocus();
        for (qsizetype i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected[i]);
        }
        d.reject();
    }));
}

void DialogsTest::everyWayOfClosingDestroysTheDialog_data() {
    QTest::addColumn<QString>("way");
    // Only OK and Return, which presses the default OK button, store the changed caption.
    QTest::addColumn<bool>("stores");
    QTest::newRow("OK") << "OK" << true;
    QTest::newRow("Enter") << "Enter" << true;
    QTest::newRow("Cancel") << "Cancel" << false;
    QTest::newRow("Esc") << "Esc" << false;
    QTest::newRow("close box") << "close box" << false;
}

void DialogsTest::everyWayOfClosingDestroysTheDialog() {
    QFETCH(QString, way);
    QFETCH(bool, stores);
    DialogFixture f;
    QVERIFY(f.settings([&](TForm4& d) {
        d.edit(1)->setText("Changed");
        if (way == "OK")
            Click(d.bitBtn1());
        else if (way == "Enter")
            QTest::keyClick(d.edit(1), Qt::Key_Return);
        else if (way == "Cancel")
            Click(d.bitBtn2());
        else if (way == "Esc")
            QTest::keyClick(d.edit(1), Qt::Key_Escape);
        else
            d.close();
    }));
    // Without storing, the caption stays the one the fixture seeded.
    const QString caption = stores ? "Changed" : "Sumquill 1.10";
    QCOMPARE(StoredInterfaceText("Caption"), caption);
    QCOMPARE(f.w().windowTitle(), caption);
}

int main(int argc, char* argv[]) {
    // Restore defaults offers the pack of the user's language; the suite's
    // user reads Swedish, whatever the machine's own language is. Qt reads the
    // user's languages once; the C library's messages (in the error boxes the
    // suite compares) stay in English.
    qputenv("LANGUAGE", "sv");
    QApplication app(argc, argv);
    // Fonts use a fixed 96 DPI, so the sizes and caption-width checks do not follow the screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (QLocale::system().uiLanguages().value(0) != u"sv")
        qFatal("LANGUAGE=sv was not taken as the user's language");
    qunsetenv("LANGUAGE");
    DialogsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_dialogs.moc"
