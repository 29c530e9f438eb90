#pragma once

// The chart of the progress window: the share right at the first try a day,
// of one operation at one level, so that a new level's first day never reads
// as a fall and an easier level never as a rise.

#include "History.h"
#include "LanguagePack.h"

#include <QList>
#include <QLocale>
#include <utility>

class QChart;

// An operation and a level, as the chart is chosen.
using OperationLevel = std::pair<int, int>;

// The operations and levels played in `days`, in the order of the operations.
QList<OperationLevel> ChartChoices(const QList<DayFigures>& days);
// The one played last: what the child is working on now.
OperationLevel LatestChoice(const QList<DayFigures>& days);

// The days played of one operation at one level in runs of days that follow
// each other, oldest first: a day without play ends a run, so that no line is
// drawn across it.
QList<QList<DayFigures>> ChartRuns(const QList<DayFigures>& days, OperationLevel shown);

// What pointing at a day's point says: its date in the pack's language, its
// sets, questions and share right at the first try.
QString PointToolTip(const DayFigures& day, const QLocale& locale, const LanguageLines& lines);

// Day and month in figures, in the order and with the signs of `locale`.
QString ChartDayFormat(const QLocale& locale);

// Draws `shown` on `chart` over the days up to `today`: a line a run, each
// point with its tool tip. Returns the tool tips of every point, oldest first,
// for those who cannot point.
QStringList DrawShareChart(QChart& chart, const QList<DayFigures>& days, OperationLevel shown,
                           QDate today, const QLocale& locale, const LanguageLines& lines);
