#include "WindowFixture.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QtTest>
#include <optional>

// The main window from the keyboard, tick by tick: the keyboard is always on a
// control on view or on the window itself, each screen's first control takes it
// when the screen is complete, and the menu button's popup opens where a key
// press expects it. The whole road with real keys is e2e_keyboard.py's.

namespace {

// The window, or a control of it on view, has the keyboard.
bool FocusOnView(const TForm1& w) {
    const QWidget* focus = QApplication::focusWidget();
    return focus == &w || (focus && focus->window() == &w && focus->isVisible());
}

QString FocusName(const TForm1& w) {
    const QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("nothing");
    if (focus == &w)
        return QStringLiteral("the window");
    for (int n = 1; n <= 13; ++n)
        if (focus == w.button(n))
            return QStringLiteral("Button%1%2").arg(n).arg(focus->isVisible() ? "" : " (hidden)");
    return focus == w.bitBtn1() ? QStringLiteral("BitBtn1") : QStringLiteral("another widget");
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        fixture.emplace(QMap<QString, QVariant>{{"Interface/Animated Buttons", "Yes"}});
        QVERIFY(QTest::qWaitForWindowActive(&fixture->w()));
    }
    void cleanup() {
        fixture->window.reset();
        const QStringList errors = fixture->errors;
        fixture.reset();
        QCOMPARE(errors, QStringList());
    }

    // Through the moving menus, a question, Next, and Back in the middle of the
    // set, the keyboard never stays on a hidden control.
    void focusFollowsTheScreens() {
        TForm1& w = fixture->w();
        const auto tick = [&](QTimer* timer, auto step) {
            while (timer->isActive() &&
                   (timer != w.timer(3) || !w.button(7)->isVisible() || w.button(7)->y() != 110)) {
                (w.*step)();
                QVERIFY2(FocusOnView(w), qPrintable(FocusName(w)));
            }
        };
        QCOMPARE(FocusName(w), QStringLiteral("the window"));
        // The tick that lands the menu's last button gives Button1 the keyboard:
        // a key pressed the moment the menu shows is not lost on the window.
        while (w.bitBtn1()->y() != 130 || !w.bitBtn1()->isVisible()) {
            QCOMPARE(FocusName(w), QStringLiteral("the window"));
            w.Timer1Timer();
        }
        QVERIFY(!w.timer(1)->isActive());
        QCOMPARE(FocusName(w), QStringLiteral("Button1"));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(w.timer(2)->isActive());
        QCOMPARE(FocusName(w), QStringLiteral("the window")); // not on a button on its way out
        tick(w.timer(2), &TForm1::Timer2Timer);
        tick(w.timer(3), &TForm1::Timer3Timer);
        QCOMPARE(FocusName(w), QStringLiteral("Button5"));

        // The digit alone chooses a level, wherever the keyboard is in the window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_2);
        QCOMPARE(w.state().Level, 2);
        QCOMPARE(FocusName(w), QStringLiteral("Button8"));
        for (int answer = 8; answer <= 11; ++answer) {
            QCOMPARE(FocusName(w), QStringLiteral("Button%1").arg(answer));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(FocusName(w), QStringLiteral("Button13"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // Next, the default
        QCOMPARE(w.state().QuestionIndex, 1);
        QCOMPARE(FocusName(w), QStringLiteral("Button8"));

        // Back comes before the first answer (Next is disabled until an answer is right).
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(FocusName(w), QStringLiteral("Button13"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); // Back
        QCOMPARE(w.state().QuestionIndex, 0);
        QVERIFY(w.timer(1)->isActive());
        QCOMPARE(FocusName(w), QStringLiteral("the window"));
        tick(w.timer(1), &TForm1::Timer1Timer);
        QCOMPARE(FocusName(w), QStringLiteral("Button1"));
        // Digits mean nothing on the operation menu.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_1);
        QCOMPARE(w.state().Level, 2);
    }

    // From the keyboard the popup opens under the menu button, not at a mouse
    // that may be anywhere, with its first entry chosen for the arrows and Enter.
    void popupUnderTheButtonFromTheKeyboard() {
        TForm1& w = fixture->w();
        while (w.timer(1)->isActive())
            w.Timer1Timer();
        QCursor::setPos(w.mapToGlobal(QPoint(300, 20)));
        w.bitBtn1()->setFocus();
        QTest::keyClick(w.bitBtn1(), Qt::Key_Space);
        QMenu& menu = *w.popupMenu1();
        QTRY_VERIFY(menu.isVisible());
        QCOMPARE(menu.pos(), w.bitBtn1()->mapToGlobal(QPoint(0, w.bitBtn1()->height())));
        QCOMPARE(menu.activeAction(), w.settings1());
        QCOMPARE(menu.accessibleName(), QStringLiteral("Menu"));
        menu.close();
    }

private:
    std::optional<WindowFixture> fixture;
};

QTEST_MAIN(KeyboardTest)
#include "test_keyboard.moc"
