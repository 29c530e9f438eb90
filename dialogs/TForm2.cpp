#include "TForm2.h"

#include "Accessibility.h"
#include "ColourText.h"
#include "Colours.h"
#include "Fonts.h"
#include "Icons.h"
#include "PackLines.h"
#include "TextLabel.h"
#include "WindowPlacement.h"

#include <QPushButton>
#include <cmath>
#include <utility>

namespace {

constexpr QSize ClientSize{218, 208};
const QString DialogFont = QStringLiteral("Tahoma");
constexpr int LabelFontHeight = 16;

struct LabelSpec {
    QPoint position;
    const char* text;
    bool bold;
};
// Label1 to Label8: the words on the left, the values in bold on the right.
constexpr std::array<LabelSpec, 8> LabelSpecs{{
    {{8, 8}, "Total Questions:", false},
    {{8, 40}, "Correct Answers:", false},
    {{8, 72}, "Wrong Answers:", false},
    {{152, 8}, "0", true},
    {{152, 40}, "0", true},
    {{152, 72}, "0", true},
    {{8, 104}, "Percentage:", false},
    {{152, 104}, "100 %", true},
}};
// The labels by what they show, numbered as the designer numbered them.
enum StatisticsLabel {
    TotalWords = 1,
    CorrectWords,
    WrongWords,
    TotalValue,
    CorrectValue,
    WrongValue,
    PercentageWords,
    PercentageValue,
};
// Each word labels the value beside it, so that a screen reader reads the two
// together: "Correct Answers: 7".
constexpr std::array<std::pair<StatisticsLabel, StatisticsLabel>, 4> WordAndValue{{
    {TotalWords, TotalValue},
    {CorrectWords, CorrectValue},
    {WrongWords, WrongValue},
    {PercentageWords, PercentageValue},
}};
constexpr ColourValue PercentageColour = 0x00FF0000; // blue
constexpr QRect OkButtonRect{48, 163, 121, 33};
constexpr QSize OkIconSize{18, 18};

// The share of right answers in whole per cent.
int Percentage(int correct, int wrong) {
    const int total = correct + wrong;
    // nearbyint rounds a half to the even neighbour in the default rounding mode.
    return total > 0 ? int(std::nearbyint(double(correct) / total * 100.0)) : 0;
}

} // namespace

QString PercentageText(int correct, int wrong) {
    return QString::number(Percentage(correct, wrong)) + QStringLiteral(" %");
}

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
    InstallAccessibility();
    setWindowTitle(QStringLiteral("Statistics"));
    // A title bar with no buttons at all: the window closes through OK only.
    FixWindowFrame(*this, ClientSize, TitleButtons::None);
    QPalette p = palette();
    p.setColor(QPalette::Window, ToQColor(SystemColour(15)));
    setPalette(p);
    setAutoFillBackground(true);
    setFont(PixelFont(DialogFont, 11));
    for (int i = 0; i < int(Labels.size()); ++i) {
        auto* label = new TextLabel(this);
        label->setFont(PixelFont(DialogFont, LabelFontHeight, LabelSpecs[i].bold));
        label->move(LabelSpecs[i].position);
        label->setCaption(QString::fromLatin1(LabelSpecs[i].text));
        Labels[i] = label;
    }
    label(PercentageValue)->setTextColour(ToQColor(PercentageColour));
    for (const auto& [word, value] : WordAndValue)
        label(word)->setBuddy(label(value));
    BitBtn1 = new QPushButton(OkIcon(), QStringLiteral("OK"), this);
    BitBtn1->setGeometry(OkButtonRect);
    BitBtn1->setIconSize(OkIconSize);
    BitBtn1->setFont(PixelFont(DialogFont, LabelFontHeight));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    CentreOnScreen(*this);
}

TextLabel* TForm2::label(int n) const {
    return n >= 1 && n <= int(Labels.size()) ? Labels[n - 1] : nullptr;
}

void ShowStatistics(QWidget* parent, int total, int correct, int wrong,
                    const LanguageLines& lines) {
    // A fresh window for every set, gone once it has closed.
    TForm2 statistics(parent);
    // Orca reads a dialog's description as it opens when no longer label stands
    // alone in it; the labels themselves are read in flat review.
    statistics.setAccessibleDescription(LineOrBuiltIn(lines, PackLine::Spoken::Statistics)
                                            .arg(correct)
                                            .arg(total)
                                            .arg(wrong)
                                            .arg(Percentage(correct, wrong)));
    statistics.label(TotalValue)->setCaption(QString::number(total));
    statistics.label(CorrectValue)->setCaption(QString::number(correct));
    statistics.label(WrongValue)->setCaption(QString::number(wrong));
    statistics.label(PercentageValue)->setCaption(PercentageText(correct, wrong));
    statistics.exec();
}
