// The about dialog, opened from the main window's popup menu.
#include "DialogFixture.h"

// Each test opens the about dialog through the fixture with a callback that checks it while it is
// shown. Every callback closes the dialog itself.
class AboutDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    void aboutWordsFromThePack();
    void aboutHiddenSpot();
    void aboutLinks();
    void aboutShortPack();
    void aboutEveryWayOfClosingDestroysIt_data();
    void aboutEveryWayOfClosingDestroysIt();
};

void AboutDialogTest::aboutWordsFromThePack() {
    DialogFixture f({{"Language Pack", DataFile("deutsch.lng")}});
    QVERIFY(f.about([](TForm6& d) {
        QCOMPARE(d.windowTitle(), Pack("deutsch.lng")[64]);
        QCOMPARE(d.bitBtn1()->text(), "&" + Pack("deutsch.lng")[0]);
        QCOMPARE(d.size(), QSize(232, 156));
        // The links' names too are the pack's.
        const QStringList texts{Maker::Name(), "Sumquill 1.10", Maker::LegalNotice(), "Website:",
                                Maker::Host(), "E-Mail:",       Maker::MailAddress()};
        // Labels 1 to 7 are compared in order. Labels 5 and 7 are the clickable links that
        // aboutLinks checks.
        for (int n = 1; n <= 7; ++n)
            QCOMPARE(d.label(n)->caption(), texts[n - 1]);
        QCOMPARE(d.label(1)->caption(), QStringLiteral("Tarnwick Software"));
        QVERIFY(!d.image1()->pixmap().isNull());
        QVERIFY(d.bitBtn1()->isDefault());
        d.bitBtn1()->click();
    }));

    // A pack chosen in the settings dialog changes the words at the next opening,
    // and the button's first letter presses it.
    f.chosenFile = DataFile("espanol.lng");
    // Button 2 of the settings dialog browses for the pack, and the fake answers with chosenFile.
    // OK stores the pack, which the next opening of the about dialog reads.
    QVERIFY(f.settings([](TForm4& d) {
        Click(d.button(2));
        Click(d.bitBtn1());
    }));
    QVERIFY(f.about([](TForm6& d) {
        QCOMPARE(d.windowTitle(), Pack("espanol.lng")[64]);
        QCOMPARE(d.bitBtn1()->text(), "&" + Pack("espanol.lng")[0]);
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        // Qt::Key values for letters are the upper-case code points, hence toUpper. Alt plus the
        // letter triggers the mnemonic.
        QTest::keyClick(&d, Qt::Key(d.bitBtn1()->text().at(1).toUpper().unicode()),
                        Qt::AltModifier);
        QTRY_VERIFY(!d.isVisible()); // an accelerator presses its button with a short delay
    }));
    QCOMPARE(f.errors, QStringList());
}

void AboutDialogTest::aboutHiddenSpot() {
    // Sounds are switched off in the settings, yet the hidden spot still records its sound.
    DialogFixture f({{"Play Sounds", "No"}});
    QVERIFY(f.about([&](TForm6& d) {
        QWindow* window = d.windowHandle();
        // Elsewhere on the icon, and just beside the spot: nothing plays.
        for (QPoint elsewhere :
             {QPoint(9, 9), QPoint(30, 30), QPoint(18, 22), QPoint(14, 25), QPoint(9, 22)})
            QTest::mouseClick(window, Qt::LeftButton, {}, elsewhere);
        QCOMPARE(f.sounds, QStringList());
        // The 8 x 5 spot 2 px right of the icon's edge and 12 px below its top.
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(14, 22));
        // The file played is nose.wav in the program directory, even with Play Sounds set to No.
        QCOMPARE(f.sounds, QStringList{ProgramFile("nose.wav")});
        d.bitBtn1()->click();
    }));
}

void AboutDialogTest::aboutLinks() {
    DialogFixture f;
    QVERIFY(f.about([&](TForm6& d) {
        Click(d.label(5));
        Click(d.label(7));
        // Addresses are recorded in click order. The mail link's address gains "mailto:", while
        // its tooltip reads "Mailto " before the address.
        QCOMPARE(f.addresses, QStringList({Maker::WebAddress(), "mailto:" + Maker::MailAddress()}));
        QCOMPARE(d.label(5)->toolTip(), Maker::WebAddress());
        QCOMPARE(d.label(7)->toolTip(), "Mailto " + Maker::MailAddress());
        for (int link : {5, 7}) {
            QCOMPARE(d.label(link)->textColour(), QColor(Qt::blue));
            QCOMPARE(d.label(link)->cursor().shape(), Qt::PointingHandCursor);
        }
        d.bitBtn1()->click();
    }));
}

void AboutDialogTest::aboutShortPack() {
    DialogFixture f;
    const QString pack = f.env.path("short.lng");
    WritePack(pack, 10);
    f.w().setLanguageLines(Loaded(pack));
    QVERIFY(f.about([&](TForm6& d) {
        QCOMPARE(f.errors, QStringList{"List index out of bounds (10)"});
        QCOMPARE(d.windowTitle(), QStringLiteral("About Sumquill"));
        QCOMPARE(d.bitBtn1()->text(), QStringLiteral("&Line 0"));
        d.bitBtn1()->click();
    }));
}

// Closing by the OK button, Return (OK is the default button), Escape, and close() as the window's
// close box does.
void AboutDialogTest::aboutEveryWayOfClosingDestroysIt_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("OK") << "OK";
    QTest::newRow("Enter") << "Enter";
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("close box") << "close box";
}

void AboutDialogTest::aboutEveryWayOfClosingDestroysIt() {
    QFETCH(QString, way);
    DialogFixture f;
    QVERIFY(f.about([&](TForm6& d) {
        if (way == "OK")
            Click(d.bitBtn1());
        else if (way == "Enter")
            QTest::keyClick(&d, Qt::Key_Return);
        else if (way == "Esc")
            QTest::keyClick(&d, Qt::Key_Escape);
        else
            d.close();
    }));
}

QTEST_MAIN(AboutDialogTest)
#include "test_about_dialog.moc"
