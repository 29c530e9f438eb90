// The grown-ups' PIN: its hash and the tries against it in the settings file,
// and the dialog that asks for it or sets it, driven from the keyboard.

#include "ErrorBox.h"
#include "GrownUpPin.h"
#include "PackLines.h"
#include "PinDialog.h"
#include "SettingsStore.h"
#include "SettingsTable.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <functional>

namespace {

using std::chrono::seconds;

// The PIN that most tests set. Each wrong row in wrongPinNeverAllows differs from it by only a
// digit, a trailing blank, the script of its numerals, or by being empty.
const QString RightPin = QStringLiteral("2468");

// A fresh LanguageLines is loaded from english.lng in the data folder on every call. The dialog
// under test and the expected texts are then built from the same pack.
LanguageLines EnglishPack() {
    LanguageLines lines;
    LoadLanguagePack(lines, QStringLiteral(SUMQUILL_DATA_DIR "/english.lng"));
    return lines;
}

// Expected dialog messages come from the pack's line, or the built-in text when the pack lacks it.
// They therefore follow whatever the shipped pack says.
QString English(int line) {
    return LineOrBuiltIn(EnglishPack(), line);
}

// Returns an empty array when the settings file cannot be opened. Callers use it to check that the
// typed PIN's UTF-8 bytes never reach the file.
QByteArray SettingsFileBytes() {
    QFile file(SettingsFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs `steps` on the PIN dialog once it is shown modally, and closes it with
// Cancel when the steps left it open.
void WhenShown(const std::function<void(PinDialog&)>& steps) {
    // A zero-delay timer fires only once an event loop runs. Queued before the modal exec, it runs
    // inside the dialog's own loop. A failed QVERIFY here leaves only the lambda.
    QTimer::singleShot(0, [steps] {
        auto* dialog = qobject_cast<PinDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        steps(*dialog);
        // Rejecting lets exec return, so a step that left the dialog open cannot hang the test.
        if (dialog->isVisible())
            dialog->reject();
    });
}

// Keys for plain letters and digits; the input method for any other script.
void Type(QLineEdit* edit, const QString& text) {
    // The Latin-1 and UTF-8 bytes agree only for ASCII text: "2468" gives the same four bytes both
    // ways. Any other character changes or lengthens the UTF-8 form, so that text is committed
    // through an input method event instead.
    if (text.toLatin1() == text.toUtf8()) {
        QTest::keyClicks(edit, text);
        return;
    }
    QInputMethodEvent typing;
    typing.setCommitString(text);
    QApplication::sendEvent(edit, &typing);
}

// Types the PIN and presses Enter, as a grown-up does, and waits for the worker.
void TypeAndEnter(PinDialog& dialog, const QString& pin) {
    Type(dialog.pinEdit(), pin);
    QTest::keyClick(dialog.pinEdit(), Qt::Key_Return);
    // Checking runs on a worker with a slow hash, hence the wait of up to 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.busy(), 30000);
}

} // namespace

// Each test gets a new environment and settings store from init. Cleanup fails the test if any
// error box appeared while it ran.
class TestGrownUpPin : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> Environment;
    // The handle the code under test uses. Tests open other handles to prove that state lives in
    // the settings file.
    std::unique_ptr<SettingsStore> Store;
    QStringList ErrorBoxes;

    // Only the hash from HashPin is stored; the PIN itself is never passed to the store.
    void setPin(const QString& pin) { GrownUpPin(*Store).setHash(HashPin(pin)); }

private slots:
    // The environment is made before the store is opened, and cleanup drops them in the reverse
    // order.
    void init() {
        Environment = std::make_unique<TestEnvironment>();
        Store = OpenSettingsStore();
        ErrorBoxes.clear();
        // Error boxes are collected as text instead of shown, so no window blocks the run.
        SetErrorBoxRecorderForTesting([this](const QString& text) { ErrorBoxes << text; });
    }
    void cleanup() {
        QVERIFY2(ErrorBoxes.isEmpty(), qPrintable(ErrorBoxes.join(u'\n')));
        SetErrorBoxRecorderForTesting(nullptr);
        Store.reset();
        Environment.reset();
    }

    void hashIsSaltedAndSlowAndKeepsNoPin() {
        const QString first = HashPin(RightPin);
        // "$argon2id$" is the start of the standard Argon2id hash string.
        QVERIFY2(first.startsWith(QStringLiteral("$argon2id$")), qPrintable(first));
        QVERIFY(!first.contains(RightPin));
        // A salt of its own each time: equal PINs give different hashes.
        QVERIFY(HashPin(RightPin) != first);
        QVERIFY(PinMatches(RightPin, first));
        QVERIFY(!PinMatches(QStringLiteral("2469"), first));
        // A value that is no hash guards as tightly: nothing matches it.
        QVERIFY(!PinMatches(QString(), QString()));
        QVERIFY(!PinMatches(RightPin, QStringLiteral("2468")));
    }

    void storedHashOnlyAndReadByAnotherHandle() {
        QVERIFY(!GrownUpPin(*Store).isSet()); // off by default
        setPin(RightPin);
        // The store is read back as raw bytes, so the check covers the whole file, not only the
        // PIN's key.
        QVERIFY(!SettingsFileBytes().contains(RightPin.toUtf8()));
        const auto other = OpenSettingsStore();
        const GrownUpPin reread(*other);
        QVERIFY(reread.isSet());
        QVERIFY(PinMatches(RightPin, reread.hash()));
        // The raw setting equals the hash, so nothing else is written under that key.
        QCOMPARE(ReadSetting(*other, Setting::GrownUpPin), reread.hash());
    }

    // A pause falls only on every third wrong try and doubles each time: 3→30, 6→60, 9→120
    // seconds. At 300 tries, doubling would run past 1800 seconds, so the cap of 1800 holds.
    void pauseGrowsEveryThirdWrongTry_data() {
        QTest::addColumn<int>("wrongTries");
        QTest::addColumn<int>("pause");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("two") << 2 << 0;
        QTest::newRow("third") << 3 << 30;
        QTest::newRow("fourth") << 4 << 0;
        QTest::newRow("sixth") << 6 << 60;
        QTest::newRow("ninth") << 9 << 120;
        QTest::newRow("capped") << 300 << 1800;
    }
    void pauseGrowsEveryThirdWrongTry() {
        QFETCH(int, wrongTries);
        QFETCH(int, pause);
        QCOMPARE(PauseAfter(wrongTries), seconds(pause));
    }

    // The injected clock lets the test move time without waiting.
    void pauseCountsDownAndOutlastsTheHandle() {
        QDateTime now(QDate(2026, 12, 14), QTime(17, 0), Qt::UTC);
        const auto clock = [&now] { return now; };
        GrownUpPin pin(*Store, clock);
        // One try short of the limit gives no pause; the next gives 30 seconds.
        for (int i = 0; i < TriesBeforePause - 1; ++i)
            pin.recordTry(false);
        QCOMPARE(pin.pauseLeft(), seconds(0));
        pin.recordTry(false);
        QCOMPARE(pin.pauseLeft(), seconds(30));
        now = now.addSecs(10);
        // Another dialog, another program: the same pause.
        const auto other = OpenSettingsStore();
        // Ten seconds on, a second store handle reads 20 seconds left, so the pause's start is
        // kept in the settings.
        QCOMPARE(GrownUpPin(*other, clock).pauseLeft(), seconds(20));
        now = now.addSecs(20);
        QCOMPARE(pin.pauseLeft(), seconds(0));
        // A clock set back begins the pause again rather than ending it, and
        // it is no longer than it was.
        pin.recordTry(false);
        pin.recordTry(false);
        pin.recordTry(false);
        // Six wrong tries now give 60 seconds. Moving the clock back a day still shows 60, not a
        // day plus 60.
        now = now.addDays(-1);
        QCOMPARE(pin.pauseLeft(), seconds(60));
        now = now.addSecs(60);
        QCOMPARE(pin.pauseLeft(), seconds(0));
        // A right try clears the wrong-try count.
        pin.recordTry(true);
        QCOMPARE(pin.wrongTries(), 0);
    }

    void offByDefaultAllowsWithoutAsking() {
        bool asked = false;
        // With no PIN, GrownUpAllows returns without a dialog. The timer then runs only at
        // processEvents and finds no modal widget.
        QTimer::singleShot(0, [&asked] { asked = QApplication::activeModalWidget() != nullptr; });
        QVERIFY(GrownUpAllows(nullptr, *Store, EnglishPack()));
        QCoreApplication::processEvents();
        QVERIFY(!asked);
    }

    void wrongPinNeverAllows_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("other digits") << QStringLiteral("1357");
        QTest::newRow("one more digit") << QStringLiteral("24680");
        QTest::newRow("a blank after") << QStringLiteral("2468 ");
        QTest::newRow("other numerals") << QStringLiteral("\u0662\u0664\u0666\u0668");
        QTest::newRow("nothing") << QString();
    }
    // Empty input shows TypePin and counts no try; any other wrong input shows WrongPin and counts
    // one. The stored hash stays the same either way.
    void wrongPinNeverAllows() {
        QFETCH(QString, typed);
        setPin(RightPin);
        const QString hash = GrownUpPin(*Store).hash();
        WhenShown([&](PinDialog& dialog) {
            // The field hides what is typed.
            QCOMPARE(dialog.pinEdit()->echoMode(), QLineEdit::Password);
            TypeAndEnter(dialog, typed);
            QVERIFY(dialog.isVisible());
            QVERIFY(dialog.pinEdit()->text().isEmpty());
            QCOMPARE(dialog.message()->text(), typed.isEmpty()
                                                   ? English(PackLine::Profiles::TypePin)
                                                   : English(PackLine::Profiles::WrongPin));
        });
        QVERIFY(!GrownUpAllows(nullptr, *Store, EnglishPack()));
        QCOMPARE(GrownUpPin(*Store).wrongTries(), typed.isEmpty() ? 0 : 1);
        QCOMPARE(GrownUpPin(*Store).hash(), hash);
    }

    void rightPinAllowsAndForgetsWrongTries() {
        setPin(RightPin);
        GrownUpPin(*Store).recordTry(false);
        WhenShown([](PinDialog& dialog) { TypeAndEnter(dialog, RightPin); });
        QVERIFY(GrownUpAllows(nullptr, *Store, EnglishPack()));
        QCOMPARE(GrownUpPin(*Store).wrongTries(), 0);
    }

    void threeWrongThenPauseKeptAcrossDialogs() {
        setPin(RightPin);
        WhenShown([](PinDialog& dialog) {
            for (int i = 0; i < TriesBeforePause; ++i)
                TypeAndEnter(dialog, QStringLiteral("1111"));
            // The third wrong entry starts the 30-second pause shown in the message.
            QCOMPARE(dialog.message()->text(), English(PackLine::Profiles::PinPause).arg(30));
            QVERIFY(!dialog.okButton()->isEnabled());
            // Not even the right PIN is checked during the pause.
            QTest::keyClicks(dialog.pinEdit(), RightPin);
            // OkClick is called directly because the disabled button cannot be clicked.
            dialog.OkClick();
            QVERIFY(!dialog.busy());
            QVERIFY(dialog.isVisible());
            QVERIFY(dialog.pinEdit()->text().isEmpty());
        });
        QVERIFY(!GrownUpAllows(nullptr, *Store, EnglishPack()));
        // The second dialog opens already paused. Only the text before the placeholder is
        // compared, since the seconds left may have dropped.
        WhenShown([](PinDialog& dialog) {
            QVERIFY(!dialog.okButton()->isEnabled());
            const QString wait = English(PackLine::Profiles::PinPause);
            QVERIFY(dialog.message()->text().startsWith(wait.left(wait.indexOf(u'%'))));
        });
        QVERIFY(!GrownUpAllows(nullptr, *Store, EnglishPack()));
        // Attempts refused during the pause are not added to the count.
        QCOMPARE(GrownUpPin(*Store).wrongTries(), TriesBeforePause);
    }

    void settingThePin_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("refusal"); // the message's line, or -1 when it is set
        QTest::newRow("set") << QStringLiteral("9753") << QStringLiteral("9753") << -1;
        QTest::newRow("not the same")
            << QStringLiteral("9753") << QStringLiteral("9754") << PackLine::Profiles::PinsDiffer;
        QTest::newRow("too short")
            << QStringLiteral("975") << QStringLiteral("975") << PackLine::Profiles::PinTooShort;
    }
    void settingThePin() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, refusal);
        // Set mode uses two fields; Enter in the repeat field submits them.
        PinDialog dialog(nullptr, *Store, EnglishPack(), PinDialog::Mode::Set);
        dialog.show();
        QVERIFY(!dialog.turnOffButton()->isVisible()); // nothing to turn off yet
        QTest::keyClicks(dialog.pinEdit(), first);
        QTest::keyClicks(dialog.repeatEdit(), second);
        QTest::keyClick(dialog.repeatEdit(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.busy(), 30000);
        // Both fields are cleared whether the new PIN is kept or refused.
        QVERIFY(dialog.pinEdit()->text().isEmpty() && dialog.repeatEdit()->text().isEmpty());
        const GrownUpPin pin(*Store);
        if (refusal >= 0) {
            const QString expected = English(refusal);
            QCOMPARE(dialog.message()->text(),
                     expected.contains(u'%') ? expected.arg(4) : expected);
            QVERIFY(dialog.isVisible());
            QVERIFY(!pin.isSet());
            return;
        }
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(PinMatches(first, pin.hash()));
        QVERIFY(!SettingsFileBytes().contains(first.toUtf8()));
    }

    void turningThePinOff() {
        setPin(RightPin);
        PinDialog dialog(nullptr, *Store, EnglishPack(), PinDialog::Mode::Set);
        dialog.show();
        // The turn-off button shows only when a PIN is set. Clicking it removes the hash, and
        // asking stops.
        QVERIFY(dialog.turnOffButton()->isVisible());
        QTest::mouseClick(dialog.turnOffButton(), Qt::LeftButton);
        QVERIFY(!GrownUpPin(*Store).isSet());
        QVERIFY(GrownUpAllows(nullptr, *Store, EnglishPack()));
    }

    // Changing the PIN asks for the current one first.
    void changingAsksTheCurrentPinFirst() {
        setPin(RightPin);
        // The current-PIN check fails on "0000", so changePin must leave the old hash in place.
        WhenShown([](PinDialog& dialog) { TypeAndEnter(dialog, QStringLiteral("0000")); });
        PinGate gate(*Store, EnglishPack());
        gate.changePin(nullptr);
        QVERIFY(PinMatches(RightPin, GrownUpPin(*Store).hash()));
    }
};

QTEST_MAIN(TestGrownUpPin)
#include "test_grownup_pin.moc"
