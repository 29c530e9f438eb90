#pragma once

#include "LanguagePack.h"

#include <QDialog>
#include <array>

class QPushButton;
class TextLabel;

// The statistics window that closes a set: how many questions, how many right
// at the first try, how many not, and the share of right ones. Its words are
// English whatever pack is loaded.
class TForm2 : public QDialog {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);

    TextLabel* label(int n) const; // Label1 to Label8
    QPushButton* bitBtn1() const { return BitBtn1; }

private:
    std::array<TextLabel*, 8> Labels{};
    QPushButton* BitBtn1 = nullptr;
};

// The share of right answers in whole per cent, a half going to the even
// neighbour, followed by " %". No answers at all count as 0 %.
QString PercentageText(int correct, int wrong);

// Shows a new statistics window for a finished set, modally, and returns once
// it has closed. A screen reader says the figures as one sentence in the
// words of LINES as the window opens; the window's own words stay English.
void ShowStatistics(QWidget* parent, int total, int correct, int wrong, const LanguageLines& lines);
