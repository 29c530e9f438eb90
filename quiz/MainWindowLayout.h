#pragma once

// The main window's geometry, words and animation steps, shared by the window
// and its menu animations. Positions are in client pixels.

#include "Colours.h"
#include "PackLines.h"
#include "TForm1.h"

#include <QPalette>
#include <QPoint>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <array>

namespace MainWindowLayout {

// ---- Layout, in client pixels -------------------------------------------------

inline constexpr QSize ClientSize{360, 165};
inline constexpr ColourValue WindowColour = 0x00800000; // navy
inline const QString WindowFont = QStringLiteral("MS Sans Serif");
inline const QString LinkFont = QStringLiteral("Verdana");

inline constexpr QSize OperationButtonSize{100, 26};
inline constexpr std::array<QPoint, TForm1::OperationCount> OperationParked{
    {{390, 10}, {390, 50}, {-110, 90}, {-110, 130}}};
// In the menu the buttons form a staircase; only their Lefts change on the way in.
inline constexpr std::array<int, TForm1::OperationCount> OperationMenuLefts{10, 90, 170, 250};

inline constexpr QSize MenuButtonSize{100, 26};
inline constexpr QPoint MenuButtonParked{10, 170};
inline constexpr int MenuButtonMenuTop = 130;
inline constexpr QSize MenuButtonIconSize{20, 20};

inline constexpr QSize LevelButtonSize{100, 25};
inline constexpr int LevelButtonLeft = 20;
inline constexpr int LevelParkedTop = -30;
inline constexpr std::array<int, TForm1::LevelCount> LevelMenuTops{30, 70, 110};

// Offered only while facts of the operation wait: under the level description,
// falling in after the level buttons.
inline constexpr QSize PracticeButtonSize{220, 25};
inline constexpr int PracticeButtonLeft = 130;
inline constexpr int PracticeMenuTop = 130;
// The digit that chooses it, after the levels' 1 to 3.
inline constexpr int PracticeKey = Qt::Key_4;

inline constexpr QSize AnswerButtonSize{70, 60};
inline constexpr int AnswerButtonTop = 48;
inline constexpr std::array<int, TForm1::AnswerCount> AnswerButtonLefts{16, 102, 188, 274};
inline constexpr int AnswerFontHeight = 24;

inline constexpr QRect NextButtonRect{282, 132, 70, 25};
inline constexpr QRect BackButtonRect{16, 128, 70, 25};

struct LabelLook {
    QPoint position;
    int fontHeight;
};
inline constexpr LabelLook QuestionLook{{16, 10}, 19};
inline constexpr LabelLook FeedbackLook{{0, 120}, 32}; // centred when it is filled
inline constexpr LabelLook LevelDescriptionLook{{130, 30}, 11};
inline constexpr LabelLook WebLinkLook{{0, 0},
                                       11}; // to the top right corner once it has its caption
inline constexpr int LevelDescriptionWidth = 225;
// A shadow label lies this far down and right of its label, behind it.
inline constexpr int ShadowOffset = 2;
inline constexpr QPoint ShadowShift{ShadowOffset, ShadowOffset};

inline constexpr ColourValue LinkColour = 0x0000FF00;        // lime
inline constexpr ColourValue LinkPressedColour = 0x0000FFFF; // yellow
inline constexpr ColourValue LinkBackground = 0x00000000;    // black
inline constexpr ColourValue AnswerTextColour = SystemColour(8);

// ---- Words --------------------------------------------------------------------

inline constexpr std::array<const char*, TForm1::OperationCount> OperationSigns{" (+)", " (-)",
                                                                                " (x)", " (:)"};
inline constexpr std::array<const char*, TForm1::LevelCount> LevelAccelerators{" &1", " &2", " &3"};
// The highest line this window reads: a shorter pack is reported once.
inline constexpr int LastLineRead = PackLine::Wrong;

// ---- Animations ---------------------------------------------------------------

inline constexpr int AnimationInterval = 50;
inline constexpr int IntroStep = 20;
inline constexpr int SlideOutStep = 10;
inline constexpr int SlideOutEnd = -25; // a button has left once its Top is not above this
inline constexpr int DropInStep = 10;

// Starting a timer that already runs must not restart its interval.
inline void StartTimer(QTimer& timer) {
    if (!timer.isActive())
        timer.start();
}

inline void SetTop(QWidget& widget, int top) {
    widget.move(widget.x(), top);
}

inline void SetLeft(QWidget& widget, int left) {
    widget.move(left, widget.y());
}

inline void SetButtonTextColour(QPushButton& button, const QColor& colour) {
    QPalette p = button.palette();
    p.setColor(QPalette::ButtonText, colour);
    button.setPalette(p);
}

} // namespace MainWindowLayout
