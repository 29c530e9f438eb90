/*
 * Turns a child's daily figures into the progress chart. ChartChoices and LatestChoice find which
 * operations and levels can be shown and which one comes first. ChartRuns splits the chosen one's
 * days into runs of consecutive days. DrawShareChart rebuilds the axes and draws one line series
 * per run. Each point carries a tool tip from PointToolTip, and the same texts are returned so
 * that the window can read them out. Days without questions are left out throughout, which also
 * keeps the share's division away from zero.
 */
#include "ProgressChart.h"

#include "FigureTables.h"
#include "PackLines.h"

#include <QChart>
#include <QCursor>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QMap>
#include <QRegularExpression>
#include <QToolTip>
#include <QValueAxis>

// Pairs compare by operation first and level second, so the sort lists operations in order, each
// with its levels rising.
QList<OperationLevel> ChartChoices(const QList<DayFigures>& days) {
    QList<OperationLevel> choices;
    for (const DayFigures& day : days)
        if (day.questions > 0 && !choices.contains(OperationLevel{day.operation, day.level}))
            choices << OperationLevel{day.operation, day.level};
    std::sort(choices.begin(), choices.end());
    return choices;
}

OperationLevel LatestChoice(const QList<DayFigures>& days) {
    // Stays {0, 0} when no day has questions. Because the test is >=, a later entry with the same
    // date wins a tie.
    OperationLevel latest{0, 0};
    QDate last;
    for (const DayFigures& day : days)
        if (day.questions > 0 && (!last.isValid() || day.day >= last)) {
            last = day.day;
            latest = {day.operation, day.level};
        }
    return latest;
}

QList<QList<DayFigures>> ChartRuns(const QList<DayFigures>& days, OperationLevel shown) {
    // Keyed by date, so the loop below meets the days oldest first. A second entry for the same
    // date replaces the first.
    QMap<QDate, DayFigures> played;
    for (const DayFigures& day : days)
        if (OperationLevel{day.operation, day.level} == shown && day.questions > 0)
            played.insert(day.day, day);
    QList<QList<DayFigures>> runs;
    QDate previous;
    for (const DayFigures& day : std::as_const(played)) {
        // A gap starts a new run: days 3, 4 and 6 give the runs [3, 4] and [6].
        if (runs.isEmpty() || previous.daysTo(day.day) != 1)
            runs.append(QList<DayFigures>());
        runs.last() << day;
        previous = day.day;
    }
    return runs;
}

QString PointToolTip(const DayFigures& day, const QLocale& locale, const LanguageLines& lines) {
    return LineOrBuiltIn(lines, PackLine::Figures::PointTip)
        .arg(locale.toString(day.day, QLocale::LongFormat), locale.toString(day.sets),
             locale.toString(day.questions), ShareText(day.firstTryRight, day.questions));
}

QString ChartDayFormat(const QLocale& locale) {
    // The short date without its year, and whatever separates the year.
    static const QRegularExpression year(QStringLiteral("[^dM]*y+[^dM]*"));
    // For a short format of dd/MM/yyyy, the year and the slash before it go, leaving dd/MM. M/d/yy
    // leaves M/d.
    QString format = locale.dateFormat(QLocale::ShortFormat).remove(year).trimmed();
    // If the removal leaves no day or no month, the fixed dd.MM is used instead.
    return format.contains(u'd') && format.contains(u'M') ? format : QStringLiteral("dd.MM");
}

QStringList DrawShareChart(QChart& chart, const QList<DayFigures>& days, OperationLevel shown,
                           QDate today, const QLocale& locale, const LanguageLines& lines) {
    // Series and axes from the last drawing are removed, so each choice starts on an empty chart.
    chart.removeAllSeries();
    // Taken off the chart, an axis is ours to delete.
    for (QAbstractAxis* axis : chart.axes()) {
        chart.removeAxis(axis);
        delete axis;
    }
    chart.setLocale(locale);
    auto* dayAxis = new QDateTimeAxis;
    dayAxis->setFormat(ChartDayFormat(locale));
    // Spans ChartDays whole days ending with today. With 30, it runs from the start of the 29th
    // day before today to the end of today.
    dayAxis->setRange(today.addDays(1 - FigureLayout::ChartDays).startOfDay(), today.endOfDay());
    dayAxis->setTickCount(6);
    auto* share = new QValueAxis;
    share->setRange(0, 100);
    share->setTickCount(6);
    share->setLabelFormat(QStringLiteral("%d %"));
    chart.addAxis(dayAxis, Qt::AlignBottom);
    chart.addAxis(share, Qt::AlignLeft);

    QStringList allTips;
    for (const QList<DayFigures>& run : ChartRuns(days, shown)) {
        auto* series = new QLineSeries;
        series->setPointsVisible(true);
        series->setMarkerSize(5);
        QList<qreal> positions;
        QStringList tips;
        for (const DayFigures& day : run) {
            positions << qreal(DayPosition(day.day));
            // Every day ChartRuns returns has questions above zero, so the share is defined: 7
            // right of 10 plots at 70.
            series->append(positions.last(), 100.0 * day.firstTryRight / day.questions);
            tips << PointToolTip(day, locale, lines);
        }
        allTips << tips;
        // Every run in the operation's colour: one line broken, not several.
        series->setColor(QColor(0, 90, 170));
        QObject::connect(
            series, &QXYSeries::hovered, series, [positions, tips](const QPointF& at, bool inside) {
                if (!inside) {
                    QToolTip::hideText();
                    return;
                }
                // Picks the point whose x lies closest to the cursor's and shows its tip. tips is
                // kept index for index with positions, so the nearest index serves both.
                qsizetype nearest = 0;
                for (qsizetype i = 1; i < positions.size(); ++i)
                    if (std::abs(positions[i] - at.x()) < std::abs(positions[nearest] - at.x()))
                        nearest = i;
                QToolTip::showText(QCursor::pos(), tips[nearest]);
            });
        chart.addSeries(series);
        series->attachAxis(dayAxis);
        series->attachAxis(share);
    }
    chart.legend()->hide();
    return allTips;
}
