// The main window's menu animations: the operation menu coming in, going out
// and the level menu dropping in, each a timer that moves one button a tick.
#include "MainWindowLayout.h"
#include "SettingsTable.h"
#include "TForm1.h"

#include <QPushButton>
#include <QTimer>

using namespace MainWindowLayout;

// ---- Animations ---------------------------------------------------------------

void TForm1::Timer1Timer() {
    // One element moves at a time, each until it stands exactly at its place.
    for (int i = 0; i < OperationCount; ++i) {
        QPushButton& b = *OperationButtons[i];
        if (b.x() == OperationMenuLefts[i])
            continue;
        if (b.x() == OperationParked[i].x()) {
            b.show();
            StartTimer(*AnimationSound);
        }
        const int step = OperationParked[i].x() > OperationMenuLefts[i] ? -IntroStep : IntroStep;
        SetLeft(b, b.x() + step);
        return;
    }
    if (MenuButton->y() != MenuButtonMenuTop) {
        if (MenuButton->y() == MenuButtonParked.y()) {
            MenuButton->show();
            StartTimer(*AnimationSound);
        }
        SetTop(*MenuButton, MenuButton->y() - IntroStep);
        // The menu is done on the tick its last button lands: a key pressed as
        // soon as it shows goes to Button1, not to a window waiting a tick.
        if (MenuButton->y() != MenuButtonMenuTop)
            return;
    }
    IntroTimer->stop();
    if (OperationPending) {
        OnView = Screen::OperationMenuLeaving;
        StartTimer(*SlideOutTimer);
        return;
    }
    OnView = Screen::OperationMenu;
    OperationButtons[0]->setFocus();
}

void TForm1::Timer2Timer() {
    for (int i = 0; i < OperationCount; ++i) {
        QPushButton& b = *OperationButtons[i];
        if (b.y() <= SlideOutEnd)
            continue;
        if (i == 0) {
            if (b.y() == OperationParked[0].y())
                StartTimer(*AnimationSound);
        } else {
            OperationButtons[i - 1]->hide();
        }
        SetTop(b, b.y() - SlideOutStep);
        keepFocusOnView();
        return;
    }
    if (MenuButton->y() < MenuButtonParked.y()) {
        OperationButtons.back()->hide();
        SetTop(*MenuButton, MenuButton->y() + SlideOutStep);
        keepFocusOnView();
        return;
    }
    SlideOutTimer->stop();
    MenuButton->hide();
    HizayaGir();
    OnView = Screen::LevelMenu;
    OfferPractice();
    StartTimer(*DropInTimer);
}

void TForm1::Timer3Timer() {
    for (int i = 0; i < LevelCount; ++i) {
        QPushButton& b = *LevelButtons[i];
        if (b.y() == LevelMenuTops[i])
            continue;
        if (b.y() == LevelParkedTop) {
            if (i == 0)
                ShowLevelDescription();
            b.show();
            StartTimer(*AnimationSound);
        }
        SetTop(b, b.y() + DropInStep);
        if (i == LevelCount - 1 && b.y() == LevelMenuTops[i])
            LevelButtons[0]->setFocus();
        return;
    }
    // Then the practice button, when facts wait: also when they are known only
    // once the level buttons have landed.
    if (PracticeOffered && PracticeButton->y() != PracticeMenuTop) {
        if (PracticeButton->y() == LevelParkedTop) {
            PracticeButton->show();
            StartTimer(*AnimationSound);
        }
        SetTop(*PracticeButton, PracticeButton->y() + DropInStep);
        return;
    }
    // All in place: the timer ticks on idly until a level is chosen.
}

void TForm1::SoundTimer() {
    AnimationSound->stop();
    // The sound of the screen that is moving; a screen at rest plays none.
    switch (OnView) {
    case Screen::OperationMenuArriving:
        if (IntroTimer->isActive())
            playSound(Setting::IntroSound);
        break;
    case Screen::OperationMenuLeaving:
        if (SlideOutTimer->isActive())
            playSound(Setting::SlideOutSound);
        break;
    case Screen::LevelMenu:
        if (DropInTimer->isActive())
            playSound(Setting::DropInSound);
        break;
    case Screen::OperationMenu:
    case Screen::Question:
        break;
    }
}

void TForm1::keepFocusOnView() {
    const QWidget* focus = focusWidget();
    if (focus && focus != this && !focus->isVisible())
        setFocus();
}
