#pragma once

// Where each control of the settings dialog stands and which setting it holds,
// in client pixels, shared by the dialog's construction and its filling.

#include "Colours.h"
#include "PackLines.h"
#include "SettingsTable.h"
#include "TForm4.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>

namespace SettingsLayout {

constexpr QSize ClientSize{313, 328};
inline const QString DialogFont = QStringLiteral("MS Sans Serif");
constexpr int FontHeight = 11;
// OK and Cancel narrow their face in these steps (per cent of its width) until
// both words fit: the letters keep their height, so they read as easily.
constexpr std::array<int, 5> OkCancelStretches{100, 95, 90, 85, 80};
constexpr ColourValue ButtonFace = SystemColour(15);
constexpr ColourValue ReadOnlyBackground = 0x00C0C0C0; // silver

struct RowLabel {
    int number; // LabelN
    int top;
    int line;
};
constexpr int RowLabelLeft = 8;
// The rows with a label of their own, in the order of RowLabels.
enum RowRole { CaptionRow, AnimatedMenusRow, LanguagePackRow, PlaySoundsRow, ColoursRow };
constexpr std::array<RowLabel, TForm4::RowLabelCount> RowLabels{{
    {4, 8, PackLine::WindowTitle},
    {1, 32, PackLine::AnimatedMenus},
    {3, 64, PackLine::LanguagePack},
    {11, 89, PackLine::PlaySounds},
    {12, 256, PackLine::Colours},
}};

constexpr QRect Edit1Rect{120, 6, 185, 21};

// Panel1 and Panel2, each holding a yes and a no radio button.
struct Switch {
    const SettingDefinition* setting;
    QRect panel;
    RowRole row;
};
constexpr std::array<Switch, 2> Switches{{
    {&Setting::AnimatedButtons, {120, 32, 185, 17}, AnimatedMenusRow},
    {&Setting::PlaySounds, {120, 88, 185, 17}, PlaySoundsRow},
}};
constexpr QRect YesRect{0, 0, 49, 17};
constexpr QRect NoRect{48, 0, 49, 17};
constexpr int SoundSwitch = 1;

// Row 0 is the language pack (Edit3, Button2), rows 1 to 6 the sounds (Edit4 to
// Edit9, Button3 to Button8, SpeedButton1 to SpeedButton6, Label5 to Label10).
struct PathRow {
    const SettingDefinition* setting;
    int top;      // of the path box, its browse button and play button
    int labelTop; // of a sound row's label
};
constexpr std::array<PathRow, TForm4::PathCount> PathRows{{
    {&Setting::LanguagePack, 61, 0},
    {&Setting::IntroSound, 108, 112},
    {&Setting::SlideOutSound, 131, 136},
    {&Setting::DropInSound, 154, 160},
    {&Setting::WrongSound, 177, 184},
    {&Setting::CorrectSound, 200, 208},
    {&Setting::QuestionSound, 223, 230},
}};
constexpr int FirstSoundRow = 1;
// The designer numbers of each family's first control; the code counts from 0.
constexpr int FirstSoundLabel = 5;   // Label5
constexpr int FirstPathEdit = 3;     // Edit3
constexpr int FirstBrowseButton = 2; // Button2
constexpr int FirstColourPanel = 3;  // Panel3
constexpr int PathEditLeft = 120;
constexpr QSize PathEditSize{121, 21};
constexpr int BrowseLeft = 244;
constexpr QSize BrowseSize{60, 20};
constexpr int PlayLeft = 96;
constexpr QSize PlaySize{20, 20};
constexpr QSize PlayIconSize{16, 16};

// Panel3 to Panel8: a foreground and a background square for the text, a right
// answer and a wrong answer. The background square sits behind, 7 px down right.
struct ColourSquareSpec {
    const SettingDefinition* setting;
    QPoint position;
    int hintLine;
};
constexpr std::array<ColourSquareSpec, TForm4::ColourCount> ColourSquares{{
    {&Setting::TextColour, {121, 249}, PackLine::TextColours},
    {&Setting::TextShadowColour, {128, 256}, PackLine::TextColours},
    {&Setting::CorrectColour, {185, 249}, PackLine::CorrectColours},
    {&Setting::CorrectShadowColour, {192, 256}, PackLine::CorrectColours},
    {&Setting::WrongColour, {249, 249}, PackLine::WrongColours},
    {&Setting::WrongShadowColour, {256, 256}, PackLine::WrongColours},
}};
constexpr QSize SquareSize{17, 17};
constexpr int TextPair = 0;

// Label13 shows the sample words in a pair's foreground colour over Label14,
// its shadow in the pair's background colour.
constexpr QPoint PreviewPosition{121, 273};
constexpr QPoint PreviewShadowPosition{122, 275};
constexpr int PreviewShadowOffset = 2;

constexpr QRect Button9Rect{45, 294, 100, 25};
constexpr QRect BitBtn1Rect{150, 294, 75, 25};
constexpr QRect BitBtn2Rect{230, 294, 75, 25};
constexpr QSize OkCancelIconSize{18, 18};

} // namespace SettingsLayout
