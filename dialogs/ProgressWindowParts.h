#pragma once

// What the progress window's source files share: where each control stands,
// the figures read for it, and how words go on its controls.

#include "Children.h"
#include "Elide.h"
#include "History.h"

#include <QRect>
#include <QString>
#include <array>

class QTableWidget;
class QTableWidgetItem;

// In client pixels.
namespace ProgressLayout {
inline constexpr QSize ClientSize{800, 668};
inline constexpr QRect ChildLabelRect{8, 8, 80, 26};
inline constexpr QRect ChildRect{92, 8, 240, 26};
inline constexpr QRect LastPlayedRect{344, 8, 448, 26};
inline constexpr QRect TableRect{8, 42, 784, 162};
inline constexpr QRect ChartChoiceRect{8, 212, 300, 26};
inline constexpr QRect ChartRect{8, 242, 464, 240};
inline constexpr QRect PractiseHeadingRect{480, 212, 312, 20};
inline constexpr QRect PractiseRuleRect{480, 232, 312, 62};
inline constexpr QRect PractiseRect{480, 296, 312, 128};
inline constexpr QRect PractiseButtonRect{480, 428, 312, 28};
inline constexpr QRect PlayedHeadingRect{8, 490, 464, 20};
inline constexpr QRect PlayedRect{8, 510, 464, 112};
inline constexpr QRect LearnedHeadingRect{480, 464, 312, 20};
inline constexpr QRect LearnedRect{480, 484, 312, 138};
inline constexpr QRect EmptyRect{40, 120, 720, 120};
inline constexpr QRect ExportRect{8, 630, 140, 30};
inline constexpr QRect ClearRect{156, 630, 170, 30};
inline constexpr QRect StatusRect{334, 630, 340, 30};
inline constexpr QRect CloseRect{686, 630, 106, 30};
// While an export or a clear runs, in the status's place.
inline constexpr QRect ProgressRect{334, 634, 256, 22};
inline constexpr QRect CancelRect{598, 630, 80, 30};
// Room for a column's words on up to five lines.
inline constexpr int TableHeaderHeight = 72;
inline constexpr int MissedColumnWidth = 80;
// The table's columns: the operation, the level, then for all time and the
// last seven days sets, sets left by Back, questions and the share right,
// whose heads are the longest; room is kept for a scroll bar.
inline constexpr std::array<int, 10> TableColumnWidths{82, 56, 74, 74, 74, 91, 74, 74, 74, 91};

inline constexpr int OperationCount = 4;
// Days, then weeks, in the table of time played.
inline constexpr int PlayedDays = 7;
inline constexpr int PlayedWeeks = 4;
// The facts learned then, beside those learned by today.
inline constexpr int LearnedWeeksBack = 4;
} // namespace ProgressLayout

// What the window shows of one child, read on the worker.
struct ProgressWindowFigures {
    bool empty = true;
    bool newer = false;
    QString error;
    // The children, when the window was given them, and whose figures these are.
    QList<Child> children;
    qint64 child = EveryChild;
    QList<ProgressRow> rows;
    QList<DayFigures> days;
    QList<MissedFact> missed;
    std::array<int, ProgressLayout::OperationCount> learned{};
    std::array<int, ProgressLayout::OperationCount> learnedBefore{};
};

// Reads `child`'s figures (the first of `children`, when it is none of them)
// from `history` on the worker.
ProgressWindowFigures ReadProgressFigures(History& history, Children* children, qint64 child,
                                          QDate today);

// A pack line in a cell or a column's head of `table`: drawn as far as the
// table's width shows it, read whole.
QTableWidgetItem* WordsCell(const QString& text, const QTableWidget& table, int lines = 1);

// A pack line on a control of fixed size: drawn as far as it shows, read
// whole (a control that shows all of it is read by what it shows).
template <typename Control> void ShowWords(Control& control, const QString& text, int lines = 1) {
    const QString shown = ElidedText(text, control.font(), control.width(), lines);
    control.setText(shown);
    if (shown != text)
        control.setAccessibleName(text);
}

// Each cell is read with its column's words, and the keyboard starts on the
// first row.
void NameCells(QTableWidget& table);
