/*
 * Exercises the main window through a PlayFixture, which records the sounds played, the errors
 * reported and the addresses opened, while StoredText reads back the stored counters. The tests
 * call the window's timer slots (Timer1Timer, Timer2Timer, Timer3Timer, SoundTimer) by hand, so
 * each animation step can be checked tick by tick without waiting on real time. A set follows a
 * fixed order: chooseOperation, then the slide-out and drop-in ticks if animation is on, then
 * chooseLevel, then answers and Next. Modal dialogs are read from zero-delay single-shot timers
 * queued before the click that opens them, because those timers fire inside the dialog's own event
 * loop.
 */
#include "AnswersHistory.h"
#include "PackLines.h"
#include "PlayFixture.h"
#include "PracticeWiring.h"
#include "TForm2.h"
#include "TestEnvironment.h"
#include "TextLabel.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QtTest>
#include <optional>

namespace {

// Position relative to the parent window, which is what the layout's expected points use.
QPoint Position(const QWidget* widget) {
    return widget->pos();
}

// A child who missed 7 x 8 an hour ago and knows a few other products and sums.
PracticeSchedule MissedSevenEights() {
    // One clock reading is shared by every answer and by the schedule, so the hour and two-hour
    // offsets stay exact.
    const QDateTime now = QDateTime::currentDateTime();
    QList<StoredAnswer> answers{{0, {3, 1, 7, 8}, now.addSecs(-3600), false}};
    // Twelve right answers, i x 2 and i + 2 for i from 1 to 6, two hours back; the tests then
    // expect only the missed 7 x 8 to be due ("1 waiting"), and nothing of addition.
    for (int i = 1; i <= 6; ++i) {
        answers.append({0, {3, 1, i, 2}, now.addSecs(-7200), true});
        answers.append({0, {1, 1, i, 2}, now.addSecs(-7200), true});
    }
    return PracticeSchedule(answers, 0, now);
}

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void layoutAtRest();
    void introAnimation();
    void slideOutAndDropIn();
    void operationClickDuringTheIntro();
    void clickDuringTheSlideOutReplacesTheOperation();
    void startingARunningTimerKeepsItsPhase();
    void menuAtOnceWithoutAnimation();
    void switchesAreOnOnlyForExactYes_data();
    void switchesAreOnOnlyForExactYes();
    void answerStates_data();
    void answerStates();
    void feedbackIsCentredWithItsShadow();
    void wholeSet_data();
    void wholeSet();
    void backAbandonsTheSet();
    void lifetimeCounterKeepsCounting();
    void shortPackAndBadColourAreReportedOnce();
    void popupMenuAndLink();
    void menuEntryClickedTwiceOpensOneDialog();
    void percentage_data();
    void percentage();
    void practiceOfferedOnlyWithFactsDue_data();
    void practiceOfferedOnlyWithFactsDue();
    void practiceDropsInAfterTheLevels();
    void practiceSetFromKeyFourToItsEnd();
    void practiceFromTheProgressWindow();
};

// With no settings, animation is off, so the window is checked in its resting layout straight
// after start-up.
void MainWindowTest::layoutAtRest() {
    PlayFixture f;
    TForm1& w = f.w();
    QCOMPARE(w.size(), QSize(360, 165));
    QCOMPARE(w.windowTitle(), QStringLiteral("Sumquill 1.10"));
    const QStringList captions{"Add (+)", "Subtract (-)", "Multiply (x)", "Divide (:)"};
    // Each operation button sits 80 pixels right of and 40 below the one before it.
    const QList<QPoint> menu{{10, 10}, {90, 50}, {170, 90}, {250, 130}};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(w.button(i + 1)->text(), captions[i]);
        QCOMPARE(Position(w.button(i + 1)), menu[i]);
        QVERIFY(w.button(i + 1)->isVisible());
    }
    QCOMPARE(w.bitBtn1()->text(), QStringLiteral("Menu"));
    QCOMPARE(w.bitBtn1()->geometry(), QRect(10, 130, 100, 26));
    QCOMPARE(w.button(5)->text(), QStringLiteral("Level &1"));
    QCOMPARE(w.settings1()->text(), QStringLiteral("Settings..."));
    QCOMPARE(w.about1()->text(), QStringLiteral("About..."));
    // The link sits in the top right corner; every button is above every label.
    QCOMPARE(w.label(7)->geometry().topRight(), QPoint(359, 0));
    const QObjectList children = w.children();
    // firstButton starts past the end, so with no button the order check below still passes.
    qsizetype lastLabel = -1, firstButton = children.size();
    for (qsizetype i = 0; i < children.size(); ++i) {
        if (qobject_cast<TextLabel*>(children[i]))
            lastLabel = i;
        else if (qobject_cast<QPushButton*>(children[i]))
            firstButton = std::min(firstButton, i);
    }
    // Later children are stacked above earlier ones, so every button is drawn over every label.
    QVERIFY(lastLabel < firstButton);
    // Each text label comes after its shadow in child order, so the text is drawn over its shadow:
    // 1 over 6, 4 over 5 and 2 over 3.
    QVERIFY(children.indexOf(w.label(1)) > children.indexOf(w.label(6)));
    QVERIFY(children.indexOf(w.label(4)) > children.indexOf(w.label(5)));
    QVERIFY(children.indexOf(w.label(2)) > children.indexOf(w.label(3)));
    QVERIFY(f.errors.isEmpty());
}

void MainWindowTest::introAnimation() {
    PlayFixture f({{"Interface/Animated Buttons", "Yes"}});
    TForm1& w = f.w();
    // The first Sound tick comes right after start-up and plays the intro sound.
    QVERIFY(w.soundTimer()->isActive());
    // The sound tick is called by hand, as the real timer never gets a chance to fire inside the
    // test.
    w.SoundTimer();
    QCOMPARE(f.sounds, QStringList{"S1"});
    f.sounds.clear();

    // Which element moves on each tick: 0-3 the operation buttons, 4 the menu button.
    QList<int> moverPerTick;
    int soundStarts = 0;
    // A tick is counted only when some element's position changed, so pauses between movers leave
    // no entry.
    while (w.timer(1)->isActive()) {
        QList<QPoint> before;
        for (int i = 1; i <= 4; ++i)
            before << w.button(i)->pos();
        before << w.bitBtn1()->pos();
        // Sound ticks are driven in step with the intro, so that every start of the sound timer is
        // seen and counted.
        w.Timer1Timer();
        if (w.soundTimer()->isActive()) {
            ++soundStarts;
            w.SoundTimer();
        }
        for (int i = 0; i < 5; ++i) {
            QWidget* element = i < 4 ? w.button(i + 1) : w.bitBtn1();
            if (element->pos() != before[i])
                moverPerTick << i;
        }
        // The bound makes a never-ending intro fail instead of hanging, since a failed QVERIFY
        // returns from the test.
        QVERIFY(moverPerTick.size() <= 69);
    }
    // 68 = 19 + 15 + 14 + 18 + 2, and the sorted list shows the elements move strictly one after
    // another, never interleaved.
    QCOMPARE(moverPerTick.size(), 68);
    QVERIFY(std::is_sorted(moverPerTick.begin(), moverPerTick.end()));
    QCOMPARE(moverPerTick.count(0), 19);
    QCOMPARE(moverPerTick.count(1), 15);
    QCOMPARE(moverPerTick.count(2), 14);
    QCOMPARE(moverPerTick.count(3), 18);
    QCOMPARE(moverPerTick.count(4), 2);
    // Five sound starts match the five elements that move, and each start plays S1 exactly once.
    QCOMPARE(soundStarts, 5);
    QCOMPARE(f.played("S1"), 5);
    QVERIFY(!w.timer(2)->isActive());
    QVERIFY(w.OperationMenuAtRest());
    QCOMPARE(w.bitBtn1()->y(), 130);
}

void MainWindowTest::slideOutAndDropIn() {
    PlayFixture f({{"Interface/Animated Buttons", "Yes"}});
    TForm1& w = f.w();
    // The intro is run to its end first, so only the slide-out's sound is recorded afterwards.
    f.finishIntro();
    f.sounds.clear();
    f.chooseOperation(3);
    QCOMPARE(w.state().Operation, 3);
    QVERIFY(w.timer(2)->isActive());

    int ticks = 0;
    bool button1HiddenBeforeButton2Moved = false;
    while (w.timer(2)->isActive()) {
        w.Timer2Timer();
        if (w.soundTimer()->isActive())
            w.SoundTimer();
        // Button1 stays on view, above the window's edge, until Button2 moves.
        if (w.timer(2)->isActive() && w.button(1)->isHidden() && w.button(2)->y() == 50)
            button1HiddenBeforeButton2Moved = true;
        if (w.button(2)->y() == 40)
            QVERIFY(w.button(1)->isHidden());
        if (w.timer(2)->isActive()) {
            // The buttons keep their Lefts while leaving.
            QCOMPARE(w.button(3)->x(), 170);
        }
        ++ticks;
    }
    // 45 ticks of Timer2; its last tick starts Timer3 and hides the menu button.
    QCOMPARE(ticks, 45);
    QVERIFY(!button1HiddenBeforeButton2Moved);
    QCOMPARE(f.sounds, QStringList{"S2"});
    QVERIFY(w.timer(3)->isActive());
    QVERIFY(w.bitBtn1()->isHidden());

    f.sounds.clear();
    ticks = 0;
    // The drop-in ends when the last level button reaches its resting y of 110, and the bound
    // below stops a drop that overshoots.
    while (w.button(7)->y() != 110) {
        w.Timer3Timer();
        if (ticks == 0) {
            QVERIFY(w.label(4)->isVisible());
            QVERIFY(w.label(5)->isVisible());
            // The description uses carriage returns, never line feeds, to break its lines.
            QVERIFY(w.label(4)->caption().startsWith("Choose a level:\r\rLevel 1: One-digit"));
            QVERIFY(!w.label(4)->caption().contains(u'\n'));
            QCOMPARE(w.label(4)->width(), 225);
            QCOMPARE(w.label(5)->pos(), w.label(4)->pos() + QPoint(2, 2));
        }
        if (w.soundTimer()->isActive())
            w.SoundTimer();
        ++ticks;
        QVERIFY(ticks <= 30);
    }
    QCOMPARE(ticks, 30);
    QCOMPARE(f.sounds, QStringList({"S3", "S3", "S3"}));
    // Idle ticks afterwards change nothing and play nothing.
    for (int i = 0; i < 5; ++i)
        w.Timer3Timer();
    // Timer3 keeps running at rest, so the practice button can still drop in later, but it moves
    // and plays nothing more.
    QVERIFY(!w.soundTimer()->isActive());
    QVERIFY(w.timer(3)->isActive());
    QCOMPARE(Position(w.button(5)), QPoint(20, 30));
    QCOMPARE(Position(w.button(6)), QPoint(20, 70));

    // Choosing a level stops Timer3 and shows the answer buttons.
    f.chooseLevel(2);
    QVERIFY(!w.timer(3)->isActive());
    QCOMPARE(w.state().Level, 2);
    QVERIFY(w.button(8)->isVisible());
}

void MainWindowTest::operationClickDuringTheIntro() {
    PlayFixture f({{"Interface/Animated Buttons", "Yes"}});
    TForm1& w = f.w();
    // Partway through the intro, before Timer1 stops.
    for (int i = 0; i < 25; ++i)
        w.Timer1Timer(); // Button1 and Button2 have arrived
    f.chooseOperation(2);
    // A click during the intro is only stored as pending; the slide-out waits for the intro's last
    // tick.
    QVERIFY(w.state().OperationPending);
    QCOMPARE(w.state().Operation, 2);
    f.chooseOperation(1); // ignored while one is pending
    QCOMPARE(w.state().Operation, 2);
    QVERIFY(!w.timer(2)->isActive());
    f.finishIntro();
    // The intro's last tick starts the slide-out.
    QVERIFY(w.timer(2)->isActive());
    // While the pending choice slides out, another click leaves it in place; compare the next
    // test, where nothing is pending.
    f.chooseOperation(1);
    QCOMPARE(w.state().Operation, 2);
    while (w.timer(2)->isActive())
        w.Timer2Timer();
    QVERIFY(!w.state().OperationPending);
    QVERIFY(w.timer(3)->isActive());
}

void MainWindowTest::clickDuringTheSlideOutReplacesTheOperation() {
    PlayFixture f({{"Interface/Animated Buttons", "Yes"}});
    TForm1& w = f.w();
    f.finishIntro();
    f.chooseOperation(1);
    for (int i = 0; i < 6; ++i)
        w.Timer2Timer(); // Button1 has left, Button2 is leaving
    QVERIFY(w.button(4)->isVisible());
    // With nothing pending, a click during the slide-out replaces the operation instead of being
    // ignored.
    f.chooseOperation(4);
    QCOMPARE(w.state().Operation, 4);
    QVERIFY(!w.state().OperationPending);
    while (w.timer(2)->isActive())
        w.Timer2Timer();
    while (w.button(7)->y() != 110)
        w.Timer3Timer();
    f.chooseLevel(1);
    // The colon marks division, so the replaced operation is the one played.
    QVERIFY(w.question().QuestionText.contains(u':'));
}

void MainWindowTest::startingARunningTimerKeepsItsPhase() {
    PlayFixture f({{"Interface/Animated Buttons", "Yes"}});
    TForm1& w = f.w();
    QTimer* intro = w.timer(1);
    QVERIFY(intro->isActive());
    // The wait lets part of Timer1's interval pass, so a restart from zero would show as a larger
    // remaining time.
    QTest::qWait(30);
    const int remaining = intro->remainingTime();
    // Back while the intro runs enters the menu again and starts Timer1 again.
    w.Button13Click();
    QVERIFY(intro->isActive());
    // Restarting an already active timer must keep its phase; remaining time may only have shrunk.
    QVERIFY(intro->remainingTime() <= remaining);
}

void MainWindowTest::menuAtOnceWithoutAnimation() {
    PlayFixture f;
    TForm1& w = f.w();
    // With sounds off, even the start-up sound tick plays nothing.
    w.SoundTimer();
    QVERIFY(f.sounds.isEmpty());
    f.chooseOperation(2);
    QVERIFY(!w.timer(2)->isActive());
    for (int i = 1; i <= 4; ++i)
        QVERIFY(w.button(i)->isHidden());
    // Without animation the level menu is laid out at once, already at its resting places.
    QCOMPARE(Position(w.button(5)), QPoint(20, 30));
    QCOMPARE(Position(w.button(7)), QPoint(20, 110));
    QVERIFY(w.label(4)->isVisible());
    QVERIFY(f.sounds.isEmpty());
}

void MainWindowTest::switchesAreOnOnlyForExactYes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("on");
    // Only the exact text "Yes" turns a switch on; case changes and a trailing blank leave it off.
    QTest::newRow("Yes") << "Yes" << true;
    QTest::newRow("lower case") << "yes" << false;
    QTest::newRow("upper case") << "YES" << false;
    QTest::newRow("blank after") << "Yes " << false;
    QTest::newRow("empty") << "" << false;
}

void MainWindowTest::switchesAreOnOnlyForExactYes() {
    QFETCH(QString, text);
    QFETCH(bool, on);
    PlayFixture f({{"Interface/Animated Buttons", text}, {"Interface/Play Sounds", text}});
    TForm1& w = f.w();
    // When animation is on, the operation buttons stay hidden until the intro brings them in.
    QCOMPARE(w.timer(1)->isActive(), on);
    QCOMPARE(w.button(1)->isVisible(), !on);
    w.SoundTimer();
    f.finishIntro();
    f.chooseOperation(1);
    QCOMPARE(w.timer(2)->isActive(), on);
    // Each loop is guarded by its timer, so the same steps run whether animation is on or off.
    while (w.timer(2)->isActive())
        w.Timer2Timer();
    while (w.timer(3)->isActive() && w.button(7)->y() != 110)
        w.Timer3Timer();
    f.chooseLevel(1);
    f.answer(true);
    // A right answer plays S5 and S6 once each when sounds are on, and nothing at all otherwise.
    QCOMPARE(f.played("S5"), on ? 1 : 0);
    QCOMPARE(f.played("S6"), on ? 1 : 0);
    QCOMPARE(f.sounds.isEmpty(), !on);
}

void MainWindowTest::answerStates_data() {
    // Each character is one answer click, in order.
    QTest::addColumn<QString>("clicks"); // R right, W wrong
    QTest::addColumn<bool>("nextEnabled");
    QTest::addColumn<QString>("feedback");
    QTest::addColumn<bool>("countsRight");
    QTest::newRow("open") << "" << false << "" << false;
    QTest::newRow("missed") << "W" << false << "Try again!" << false;
    QTest::newRow("missed twice") << "WW" << false << "Try again!" << false;
    // Next is enabled by the first right click, and the feedback shows whatever the last click
    // said.
    QTest::newRow("solved") << "R" << true << "Well done!" << true;
    QTest::newRow("solved twice") << "RR" << true << "Well done!" << true;
    // A question counts as right in the set only if no wrong click was made on it, whatever the
    // order.
    QTest::newRow("solved late") << "WR" << true << "Well done!" << false;
    QTest::newRow("wrong after solved") << "RW" << true << "Try again!" << false;
    QTest::newRow("solved late, clicked on") << "WRRW" << true << "Try again!" << false;
}

void MainWindowTest::answerStates() {
    QFETCH(QString, clicks);
    QFETCH(bool, nextEnabled);
    QFETCH(QString, feedback);
    QFETCH(bool, countsRight);
    PlayFixture f({{"Interface/Play Sounds", "Yes"}});
    TForm1& w = f.w();
    f.chooseOperation(1);
    // The seed is set before the level is chosen, since that is when the first question is drawn;
    // 2026 gives "3 + 6 = ?".
    w.random().seed(2026);
    f.chooseLevel(1);
    const QString question = w.question().QuestionText;
    QCOMPARE(question, QStringLiteral("3 + 6 = ?"));
    QCOMPARE(w.label(1)->caption(), question);
    QVERIFY(question.endsWith(" = ?"));
    QCOMPARE(f.next()->text(), QStringLiteral("Next >>>"));
    QCOMPARE(f.back()->text(), QStringLiteral("<<< Back"));
    f.sounds.clear();
    for (QChar click : clicks)
        f.answer(click == u'R');

    // Every click, even a repeated one, adds to the stored lifetime counters and plays its sound:
    // S5 when right, S4 when wrong.
    const int rights = int(clicks.count(u'R'));
    const int wrongs = int(clicks.count(u'W'));
    QCOMPARE(StoredText("Stats/Correct"), QString::number(rights));
    QCOMPARE(StoredText("Stats/Wrong"), QString::number(wrongs));
    QCOMPARE(f.played("S5"), rights);
    QCOMPARE(f.played("S4"), wrongs);
    QCOMPARE(f.next()->isEnabled(), nextEnabled);
    QCOMPARE(w.label(2)->isVisible(), !clicks.isEmpty());
    if (!clicks.isEmpty()) {
        QCOMPARE(w.label(2)->caption(), feedback);
        // Green for praise and red for "Try again!", while the shadow label stays black.
        const QColor colour = feedback == u"Well done!" ? QColor(Qt::green) : QColor(Qt::red);
        QCOMPARE(w.label(2)->textColour(), colour);
        QCOMPARE(w.label(3)->textColour(), QColor(Qt::black));
    }
    // The question is shown solved once the right answer has been clicked.
    QCOMPARE(w.label(1)->caption(), rights > 0 ? QStringLiteral("3 + 6 = 9") : question);
    QCOMPARE(w.label(6)->caption(), w.label(1)->caption());
    for (int i = 8; i <= 11; ++i)
        QVERIFY(w.button(i)->isVisible() && w.button(i)->isEnabled());

    if (nextEnabled) {
        f.click(f.next());
        // Next moves the set on: only a question answered without a miss adds to CorrectCount, any
        // other adds to WrongCount.
        QCOMPARE(w.state().CorrectCount, countsRight ? 1 : 0);
        QCOMPARE(w.state().WrongCount, countsRight ? 0 : 1);
        QCOMPARE(w.state().QuestionIndex, 1);
        QVERIFY(!f.next()->isEnabled());
        QVERIFY(w.label(2)->isHidden());
        QVERIFY(w.label(1)->caption().endsWith(" = ?"));
        // The miss flag is cleared for the new question, so an earlier miss cannot spoil it.
        QVERIFY(!w.state().MissedThisQuestion);
    }
}

void MainWindowTest::feedbackIsCentredWithItsShadow() {
    PlayFixture f;
    TForm1& w = f.w();
    f.chooseOperation(1);
    f.chooseLevel(1);
    f.answer(false);
    TextLabel* feedback = w.label(2);
    // Centred on x 180, half the 360-pixel window; for an odd width the integer division moves the
    // label half a pixel left.
    QCOMPARE(feedback->x(), 180 - feedback->width() / 2);
    QCOMPARE(feedback->y(), 120);
    QCOMPARE(w.label(3)->pos(), feedback->pos() + QPoint(2, 2));
    QCOMPARE(w.label(3)->caption(), feedback->caption());
    // Enter presses Next once it is the default button.
    f.answer(true);
    // A right answer makes Next the default button, so Return advances to the next question.
    QVERIFY(f.next()->isDefault());
    QTest::keyClick(&w, Qt::Key_Return);
    QCOMPARE(w.state().QuestionIndex, 1);
}

void MainWindowTest::wholeSet_data() {
    QTest::addColumn<int>("rightAtFirstTry");
    QTest::addColumn<QString>("percentage");
    // Seven right of ten gives 70 %.
    QTest::newRow("seven right") << 7 << "70 %";
    QTest::newRow("all right") << 10 << "100 %";
    QTest::newRow("none right") << 0 << "0 %";
}

void MainWindowTest::wholeSet() {
    QFETCH(int, rightAtFirstTry);
    QFETCH(QString, percentage);
    PlayFixture f;
    TForm1& w = f.w();
    f.chooseOperation(3);
    f.chooseLevel(2);
    QStringList shown;
    QString title;
    bool okIsDefault = false;
    for (int question = 0; question < 10; ++question) {
        QVERIFY(w.question().QuestionText.contains(u'x'));
        // Questions after the first rightAtFirstTry are missed once before being answered right.
        if (question >= rightAtFirstTry)
            f.answer(false);
        f.answer(true);
        if (question == 9) {
            // The last Next opens the statistics dialog modally; this timer, queued beforehand,
            // runs inside the dialog's loop, reads it and closes it with Return.
            QTimer::singleShot(0, [&] {
                auto* statistics = qobject_cast<TForm2*>(QApplication::activeModalWidget());
                // Without a modal dialog nothing is read, so the comparison of shown below fails.
                if (!statistics)
                    return;
                title = statistics->windowTitle();
                for (int n : {4, 5, 6, 8})
                    shown << statistics->label(n)->caption();
                okIsDefault = statistics->bitBtn1()->isDefault();
                QTest::keyClick(statistics, Qt::Key_Return);
            });
        }
        // The tenth click returns only after the dialog has closed, since the comparisons below
        // need what it showed.
        f.click(f.next());
    }
    QCOMPARE(title, QStringLiteral("Statistics"));
    QVERIFY(okIsDefault);
    // Labels 4, 5, 6 and 8 show the questions asked, the right answers, the wrong answers and the
    // percentage.
    QCOMPARE(shown, QStringList({"10", QString::number(rightAtFirstTry),
                                 QString::number(10 - rightAtFirstTry), percentage}));
    // Back has run: the set is cleared and the operation menu is on view again.
    QCOMPARE(w.state().QuestionIndex, 0);
    QCOMPARE(w.state().CorrectCount, 0);
    QCOMPARE(w.state().WrongCount, 0);
    QVERIFY(f.back()->isHidden());
    QVERIFY(f.next()->isHidden());
    QVERIFY(w.OperationMenuAtRest());
    QVERIFY(w.button(1)->isVisible());
    // Every question ends with one right click, so the stored Correct counter rises by 10, and
    // Wrong by the number of misses.
    QCOMPARE(StoredText("Stats/Correct"), QStringLiteral("10"));
    QCOMPARE(StoredText("Stats/Wrong"), QString::number(10 - rightAtFirstTry));
}

void MainWindowTest::backAbandonsTheSet() {
    // Starting the stored Correct counter at 41 shows that Back keeps what has already been
    // counted.
    PlayFixture f({{"Stats/Correct", "41"}});
    TForm1& w = f.w();
    f.chooseOperation(1);
    f.chooseLevel(3);
    f.answer(true);
    f.click(f.next());
    f.answer(false);
    f.click(f.back());
    QCOMPARE(w.state().QuestionIndex, 0);
    QCOMPARE(w.state().CorrectCount, 0);
    QVERIFY(f.back()->isHidden());
    for (int i = 8; i <= 12; ++i)
        QVERIFY(w.button(i)->isHidden());
    QVERIFY(w.label(2)->isHidden());
    QVERIFY(w.label(1)->caption().isEmpty());
    QVERIFY(w.button(1)->isVisible());
    // What the counters already hold stays.
    QCOMPARE(StoredText("Stats/Correct"), QStringLiteral("42"));
    QCOMPARE(StoredText("Stats/Wrong"), QStringLiteral("1"));
    // The next set starts afresh, with the operation and level kept until replaced.
    f.chooseOperation(2);
    // The level chosen before Back is still held after choosing a new operation.
    QCOMPARE(w.state().Level, 3);
}

void MainWindowTest::lifetimeCounterKeepsCounting() {
    // 2147483647 is the largest 32-bit int; "lots" is no number at all.
    PlayFixture f({{"Stats/Correct", "2147483647"}, {"Stats/Wrong", "lots"}});
    f.chooseOperation(1);
    f.chooseLevel(1);
    f.answer(true);
    f.answer(false);
    // The counter steps past the 32-bit limit instead of wrapping, and the unreadable Wrong value
    // is counted from zero.
    QCOMPARE(StoredText("Stats/Correct"), QStringLiteral("2147483648"));
    QCOMPARE(StoredText("Stats/Wrong"), QStringLiteral("1"));
    f.answer(true);
    QCOMPARE(StoredText("Stats/Correct"), QStringLiteral("2147483649"));
}

void MainWindowTest::shortPackAndBadColourAreReportedOnce() {
    TestEnvironment scratch;
    const QString pack = scratch.path("short.lng");
    QFile file(pack);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Five lines: the pack provides only the first five lines, so "Plus" replaces the addition
    // caption and the other captions keep their built-in text.
    file.write("OK\nAbbrechen\nJa\nNein\nPlus\n");
    file.close();
    PlayFixture f({{"Interface/Language Pack", pack},
                   {"Interface/Text Foreground Color", "sky blue"},
                   {"Interface/Animated Buttons", "Yes"}});
    TForm1& w = f.w();
    // Exactly two errors are reported, in this order: the first line missing from the pack, and
    // the colour that is not a number.
    QCOMPARE(f.errors, QStringList({"List index out of bounds (21)",
                                    "'sky blue' is not a valid integer value."}));
    // The pack's own lines first, the built-in phrases for the rest.
    QCOMPARE(w.button(1)->text(), QStringLiteral("Plus (+)"));
    QCOMPARE(w.button(2)->text(), QStringLiteral("Subtract (-)"));
    // The unreadable colour leaves the question text white.
    QCOMPARE(w.label(1)->textColour(), QColor(Qt::white));
    // Every tick and reset later on, nothing more is said.
    f.finishIntro();
    f.chooseOperation(1);
    while (w.timer(2)->isActive())
        w.Timer2Timer();
    while (w.button(7)->y() != 110)
        w.Timer3Timer();
    f.chooseLevel(1);
    f.answer(false);
    f.answer(true);
    QVERIFY(f.next()->isEnabled());
    QCOMPARE(w.label(2)->caption(), QStringLiteral("Well done!"));
    // The whole set of ticks, resets and answers afterwards adds no further report.
    QCOMPARE(f.errors.size(), 2);
}

void MainWindowTest::popupMenuAndLink() {
    PlayFixture f;
    TForm1& w = f.w();
    bool popupShown = false;
    // The popup may run its own loop; this timer records whether it is on view and closes it, and
    // QTRY_VERIFY keeps processing events until then.
    QTimer::singleShot(0, [&] {
        popupShown = w.popupMenu1()->isVisible();
        w.popupMenu1()->close();
    });
    f.click(w.bitBtn1());
    QTRY_VERIFY(popupShown);
    QAction* progress = w.popupEntry(QStringLiteral("Progress1"));
    // Three entries in this order, Progress between Settings and About, and every entry carries an
    // icon.
    QCOMPARE(w.popupMenu1()->actions(), QList<QAction*>({w.settings1(), progress, w.about1()}));
    QCOMPARE(progress->text(), QStringLiteral("Progress..."));
    for (const QAction* entry : w.popupMenu1()->actions())
        QVERIFY(!entry->icon().isNull());

    TextLabel* link = w.label(7);
    QTest::mousePress(link, Qt::LeftButton);
    // Pressing only colours the link yellow; the address is opened on release, which turns it
    // green.
    QCOMPARE(link->textColour(), QColor(Qt::yellow));
    QVERIFY(f.addresses.isEmpty());
    QTest::mouseRelease(link, Qt::LeftButton);
    QCOMPARE(link->textColour(), QColor(Qt::green));
    QCOMPARE(f.addresses.size(), 1);
    QVERIFY(f.addresses[0].startsWith("https://"));
    // The opened address is an https one that contains the link's caption.
    QVERIFY(f.addresses[0].contains(link->caption()));
}

void MainWindowTest::menuEntryClickedTwiceOpensOneDialog() {
    PlayFixture f;
    TForm1& w = f.w();
    for (QAction* entry : {w.settings1(), w.about1()}) {
        int dialogsOnView = 0;
        // The outer timer runs once the first dialog's loop is running and triggers the entry a
        // second time; the inner one then counts the visible dialogs and closes them.
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(0, [&] {
                QList<QWidget*> dialogs;
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (qobject_cast<QDialog*>(top) && top->isVisible())
                        dialogs << top;
                dialogsOnView = int(dialogs.size());
                for (QWidget* dialog : dialogs)
                    dialog->close();
            });
            entry->trigger(); // the second click, while the first dialog is up
        });
        // The comparison right after this trigger relies on the first dialog running its own event
        // loop, inside which both queued timers fire.
        entry->trigger();
        // One dialog means the second trigger opened nothing more while the first was on view.
        QCOMPARE(dialogsOnView, 1);
    }
    QVERIFY(f.errors.isEmpty());
}

void MainWindowTest::percentage_data() {
    QTest::addColumn<int>("correct");
    QTest::addColumn<int>("wrong");
    QTest::addColumn<QString>("text");
    QTest::newRow("70") << 7 << 3 << "70 %";
    // 1 of 8 is 12.5 %, rounded half to even down to 12; 3 of 8 is 37.5 %, rounded up to 38.
    QTest::newRow("half to even, down") << 1 << 7 << "12 %"; // 12.5
    QTest::newRow("half to even, up") << 3 << 5 << "38 %";   // 37.5
    QTest::newRow("two thirds") << 2 << 1 << "67 %";
    // With nothing answered the text is "0 %" and no division by zero is made.
    QTest::newRow("nothing answered") << 0 << 0 << "0 %";
}

void MainWindowTest::percentage() {
    QFETCH(int, correct);
    QFETCH(int, wrong);
    QFETCH(QString, text);
    QCOMPARE(PercentageText(correct, wrong), text);
}

void MainWindowTest::practiceOfferedOnlyWithFactsDue_data() {
    QTest::addColumn<bool>("schedule");
    QTest::addColumn<int>("operation");
    QTest::addColumn<bool>("offered");
    QTest::newRow("nothing worked out yet") << false << 3 << false;
    // The schedule's additions were all answered right, so none is due; its missed 7 x 8 makes
    // multiplication the one operation with practice.
    QTest::newRow("nothing due of addition") << true << 1 << false;
    QTest::newRow("a product due") << true << 3 << true;
}

void MainWindowTest::practiceOfferedOnlyWithFactsDue() {
    QFETCH(bool, schedule);
    QFETCH(int, operation);
    QFETCH(bool, offered);
    PlayFixture f;
    TForm1& w = f.w();
    if (schedule)
        w.setPracticeSchedule(MissedSevenEights());
    f.chooseOperation(operation);
    QPushButton* practice = w.practiceButton();
    QCOMPARE(practice->isVisible(), offered);
    // The level menu is otherwise the same, with practice waiting or not.
    QCOMPARE(Position(w.button(7)), QPoint(20, 110));
    QVERIFY(w.label(4)->isVisible());
    // Key 4 starts practice only when the button is offered; otherwise the level menu stays on
    // view.
    QTest::keyClick(&w, Qt::Key_4);
    QCOMPARE(w.screen(), offered ? Screen::Question : Screen::LevelMenu);
    if (!offered)
        return;
    QVERIFY(w.quiz().isPractice());
    QCOMPARE(w.question().QuestionText, QStringLiteral("7 x 8 = ?"));
    // Back leaves practice mode, so the next set is an ordinary one.
    f.click(f.back());
    QVERIFY(!w.quiz().isPractice());
}

void MainWindowTest::practiceDropsInAfterTheLevels() {
    PlayFixture f({{"Interface/Animated Buttons", "Yes"}});
    TForm1& w = f.w();
    f.finishIntro();
    w.setPracticeSchedule(MissedSevenEights());
    f.chooseOperation(3);
    while (w.timer(2)->isActive())
        w.Timer2Timer();
    f.sounds.clear();
    QPushButton* practice = w.practiceButton();
    int ticks = 0;
    // The bound of 100 ticks stops a practice button that never settles from hanging the test.
    for (; ticks < 100 && practice->y() != 130; ++ticks) {
        w.Timer3Timer();
        if (w.soundTimer()->isActive())
            w.SoundTimer();
        // It starts only once the last level button is in place.
        if (w.button(7)->y() != 110)
            QVERIFY(practice->isHidden());
    }
    // 30 ticks drop in the levels, and 16 more bring in the practice button, with one more S3 than
    // the plain level menu plays.
    QCOMPARE(ticks, 30 + 16);
    QCOMPARE(f.sounds, QStringList({"S3", "S3", "S3", "S3"}));
    // 130 + 220 = 350 and 130 + 25 = 155, within the 360 by 165 window.
    QCOMPARE(practice->geometry(), QRect(130, 130, 220, 25));
    QCOMPARE(practice->text(), QStringLiteral("Practise: 1 waiting"));
    QCOMPARE(practice->accessibleName(), practice->text());
    QVERIFY(QRect(QPoint(0, 0), w.size()).contains(practice->geometry()));
    for (int level = 5; level <= 7; ++level)
        QVERIFY(!practice->geometry().intersects(w.button(level)->geometry()));
    QVERIFY(!practice->geometry().intersects(w.label(4)->geometry()));
    QCOMPARE(w.button(5)->y(), 30);
    // Keyboard focus stays on the first level button, not on the button that dropped in.
    QCOMPARE(w.button(5), w.focusWidget());
    // In every shipped pack its words fit, clear of the description beside the levels.
    const QDir packs(QStringLiteral(SUMQUILL_DATA_DIR));
    for (const QString& name : packs.entryList({QStringLiteral("*.lng")})) {
        LanguageLines lines;
        LoadLanguagePack(lines, packs.filePath(name));
        w.setLanguageLines(lines);
        QVERIFY2(!practice->geometry().intersects(w.label(4)->geometry()), qPrintable(name));
        // The text must leave at least 8 pixels of the button's width free in every shipped pack.
        QVERIFY2(practice->fontMetrics().horizontalAdvance(practice->text()) <
                     practice->width() - 8,
                 qPrintable(name + u' ' + practice->text()));
    }

    // Worked out anew with nothing due: the button goes, the levels stay.
    w.setPracticeSchedule(PracticeSchedule({}, 0, QDateTime::currentDateTime()));
    QVERIFY(practice->isHidden());
    QVERIFY(w.button(7)->isVisible());
    // And it comes back while the menu is at rest.
    w.setPracticeSchedule(MissedSevenEights());
    // A new schedule while the menu rests brings the button back over the same 16 ticks of the
    // still-running Timer3.
    for (int i = 0; i < 16; ++i)
        w.Timer3Timer();
    QCOMPARE(Position(practice), QPoint(130, 130));
    QVERIFY(practice->isVisible());
}

void MainWindowTest::practiceSetFromKeyFourToItsEnd() {
    // Stored counters start at zero, so they can be compared with the questions asked.
    PlayFixture f({{"Stats/Correct", "0"}, {"Stats/Wrong", "0"}});
    TForm1& w = f.w();
    w.setPracticeSchedule(MissedSevenEights());
    f.chooseOperation(3);
    QTest::keyClick(&w, Qt::Key_4);
    QVERIFY(w.quiz().isPractice());
    // The missed fact first; missed again, it comes back later in the set.
    QCOMPARE(w.question().QuestionText, QStringLiteral("7 x 8 = ?"));
    // A miss then a right answer sends 7 x 8 back into the set later on.
    f.answer(false);
    f.answer(true);
    int asked = 1;
    int sevenEights = 1;
    QStringList shown;
    for (;;) {
        // Practice sets may differ in length, so the bound only stops an endless set.
        QVERIFY(asked <= 20);
        // The last question is known before Next is clicked, so the statistics reader is queued
        // ahead of the click that opens the dialog.
        const bool last = w.state().QuestionIndex + 1 == w.quiz().questionsInSet();
        if (last) {
            QTimer::singleShot(0, [&] {
                auto* statistics = qobject_cast<TForm2*>(QApplication::activeModalWidget());
                if (!statistics)
                    return;
                for (int n : {4, 5, 6})
                    shown << statistics->label(n)->caption();
                QTest::keyClick(statistics, Qt::Key_Return);
            });
        }
        f.click(f.next());
        if (last)
            break;
        ++asked;
        if (w.question().QuestionText == QStringLiteral("7 x 8 = ?"))
            ++sevenEights;
        // Every later question is answered right at once, so only the first one counts as missed.
        f.answer(true);
    }
    QCOMPARE(sevenEights, 2);
    // Labels 4 to 6: questions asked, right at the first try (all but the missed one), and the one
    // miss.
    QCOMPARE(shown, QStringList({QString::number(asked), QString::number(asked - 1), "1"}));
    // Every click counted as in any set.
    QCOMPARE(StoredText("Stats/Correct"), QString::number(asked));
    QCOMPARE(StoredText("Stats/Wrong"), QStringLiteral("1"));
    QVERIFY(w.OperationMenuAtRest());
    QVERIFY(!w.quiz().isPractice());
}

void MainWindowTest::practiceFromTheProgressWindow() {
    PlayFixture f;
    TForm1& w = f.w();
    AnswersHistory history;
    const QDateTime now = QDateTime::currentDateTime();
    history.kept.append({3, 1, QStringLiteral("7 x 8 = ?"), now.addSecs(-60), false});
    history.kept.append({1, 1, QStringLiteral("2 + 3 = ?"), now.addSecs(-60), true});
    // The window asks the getter for the history whenever it works out what is waiting, so the
    // history must outlive the window.
    FollowPracticeWaiting(w, [&history]() -> History* { return &history; });
    QStringList told;
    // The callback collects what would be spoken, so the test can check whether anything was said.
    const auto tell = [&told](TForm1&, const QString& text) { told << text; };

    // Nothing of addition is due: said, and the level menu offers the ordinary set.
    StartPractice(w, 7, 1, tell);
    // QTRY_COMPARE keeps processing events until the screen changes or the time runs out.
    QTRY_COMPARE(w.screen(), Screen::LevelMenu);
    // When nothing is due, the pack's "nothing due" line is said once and the ordinary level menu
    // is offered instead.
    QCOMPARE(told, QStringList{w.line(PackLine::Practice::NothingDue)});
    QCOMPARE(w.state().Operation, 1);
    QVERIFY(w.practiceButton()->isHidden());
    QVERIFY(w.button(5)->isVisible());

    // Multiplication is: its practice set starts at once.
    w.HizayaGir();
    w.MenuEntry();
    told.clear();
    StartPractice(w, 7, 3, tell);
    QTRY_COMPARE(w.screen(), Screen::Question);
    // When a practice set starts, nothing is said.
    QVERIFY(told.isEmpty());
    QVERIFY(w.quiz().isPractice());
    QCOMPARE(w.question().QuestionText, QStringLiteral("7 x 8 = ?"));
}

int main(int argc, char* argv[]) {
    // A QApplication is created before the test object, since the tests create windows, menus and
    // dialogs.
    QApplication app(argc, argv);
    MainWindowTest test;
    // qExec runs every private slot in order and takes the test options from the command line.
    return QTest::qExec(&test, argc, argv);
}

#include "test_main_window.moc"
