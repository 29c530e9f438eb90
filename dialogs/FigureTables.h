#pragma once

// What the windows of figures (a child's progress, a teacher's class) share:
// their look, their tables and how a day stands on their charts.

#include "Colours.h"

#include <QDate>
#include <QRect>
#include <QString>

class QDialog;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

namespace FigureLayout {
inline const QString WindowFont = QStringLiteral("Tahoma");
inline constexpr int FontHeight = 12;
inline constexpr ColourValue ButtonFace = SystemColour(15);
inline constexpr int RowHeight = 22;
// The charts look back this many days, today included.
inline constexpr int ChartDays = 30;
// Questions listed as missed most.
inline constexpr int MissedShown = 10;
} // namespace FigureLayout

// The window's frame of fixed client size, face colour and font.
void DressFigureWindow(QDialog& window, QSize clientSize);

// A table of figures at `place`: read only, whole rows chosen, the arrows
// moving through its cells and Tab on to the next control; `heads` names its
// columns when given.
QTableWidget* NewTable(QWidget* parent, const QRect& place, const QStringList& heads = {});

// A cell, numbers to the right; `spoken` is the value as a screen reader says
// it, where it differs from the text.
QTableWidgetItem* Cell(const QString& text, bool number = false, const QString& spoken = {});

// A day's point stands at its noon, so that the first and the last day are
// drawn whole inside an axis running from the first day's start to the last
// day's end.
qint64 DayPosition(QDate day);

// The share right at the first try in whole per cent, " %" after it; a dash
// where there were no questions.
QString ShareText(int right, int questions);
