// The settings dialog's controls under their designer names, as the tests
// know them; the dialog itself calls its controls by what they are.
#include "SettingsLayout.h"
#include "TForm4.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

using namespace SettingsLayout;

QLineEdit* TForm4::edit(int n) const {
    if (n == 1)
        return Edit1;
    const int row = n - FirstPathEdit;
    return row >= 0 && row < PathCount ? PathEdits[row] : nullptr;
}

QRadioButton* TForm4::radioButton(int n) const {
    // RadioButton1 and RadioButton2 are the first panel's yes and no.
    if (n < 1 || n > RadioButtonCount)
        return nullptr;
    const int pair = (n - 1) / 2;
    return n % 2 == 1 ? yesButton(pair) : noButton(pair);
}

QPushButton* TForm4::button(int n) const {
    const int row = n - FirstBrowseButton;
    if (row >= 0 && row < PathCount)
        return BrowseButtons[row];
    return n == 9 ? Button9 : nullptr;
}

QToolButton* TForm4::speedButton(int n) const {
    return n >= 1 && n <= SoundCount ? PlayButtons[n - 1] : nullptr;
}

ColourSquare* TForm4::panel(int n) const {
    const int square = n - FirstColourPanel;
    return square >= 0 && square < ColourCount ? Squares[square] : nullptr;
}

TextLabel* TForm4::label(int n) const {
    for (int row = 0; row < RowLabelCount; ++row)
        if (RowLabels[row].number == n)
            return RowCaptions[row];
    const int sound = n - FirstSoundLabel;
    if (sound >= 0 && sound < SoundCount)
        return SoundCaptions[sound];
    return n == 13 ? Sample : n == 14 ? SampleShadow : nullptr;
}
