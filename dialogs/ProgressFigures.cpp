// The progress window's figures: read on the worker, shown on the window.

#include "Accessibility.h"
#include "Elide.h"
#include "ErrorBox.h"
#include "PackLines.h"
#include "PracticeSchedule.h"
#include "ProgressChart.h"
#include "ProgressWindow.h"
#include "ProgressWindowParts.h"

#include <QChartView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <cmath>

using namespace ProgressLayout;

namespace {

// The facts of `operation` the child has learned by the end of `day`.
int LearnedBy(const QList<KeptAnswer>& kept, qint64 child, int operation, QDate day) {
    // Answers shown after the end of the day are left out, so the schedule sees the history as it
    // stood then.
    const QDateTime end = day.endOfDay();
    QList<StoredAnswer> answers;
    for (const KeptAnswer& answer : kept) {
        if (answer.shown > end)
            continue;
        // Questions whose text does not give a fact of this operation at the answer's level are
        // skipped.
        if (const std::optional<Fact> fact =
                Fact::fromQuestionText(operation, answer.level, answer.question))
            answers << StoredAnswer{child, *fact, answer.shown, answer.firstTryRight};
    }
    // The schedule is judged at the end of the day, and only its learned facts of this operation
    // are counted.
    return int(PracticeSchedule(answers, child, end).learned(operation).size());
}

QString Minutes(double seconds, const QLocale& locale) {
    // A little play is not nothing.
    const qint64 minutes = seconds > 0 ? std::max<qint64>(1, std::llround(seconds / 60)) : 0;
    return locale.toString(minutes);
}

} // namespace

// Runs on the worker. Everything it needs comes in as arguments and everything it finds goes out
// in the figures, so it touches no widget.
ProgressWindowFigures ReadProgressFigures(History& history, Children* children, qint64 child,
                                          QDate today) {
    ProgressWindowFigures figures;
    try {
        // If the child is not in the list, as with 0 for the first child, the first child is used.
        // With no children at all, the given id stays.
        if (children) {
            figures.children = children->children();
            const bool known = std::any_of(figures.children.cbegin(), figures.children.cend(),
                                           [child](const Child& c) { return c.id == child; });
            if (!known && !figures.children.isEmpty())
                child = figures.children.first().id;
        }
        figures.child = child;
        figures.empty = history.isEmpty(child);
        // An empty history returns with only the children and the child filled in, and fill shows
        // the no-history words for it.
        if (figures.empty)
            return figures;
        figures.rows = history.progress(child, today);
        figures.days = history.lastDays(child, today, FigureLayout::ChartDays);
        figures.missed = history.mostMissed(child, FigureLayout::MissedShown);
        // Operations are numbered from 1, and slot operation - 1 of each array holds each one.
        for (int operation = 1; operation <= OperationCount; ++operation) {
            const QList<KeptAnswer> kept = history.answers(child, operation);
            figures.learned[operation - 1] = LearnedBy(kept, child, operation, today);
            // Goes back 7 days per week, so 2 weeks back is 14 days before today.
            figures.learnedBefore[operation - 1] =
                LearnedBy(kept, child, operation, today.addDays(-7 * LearnedWeeksBack));
        }
    } catch (const NewerHistoryError&) {
        // A NewerHistoryError sets newer instead of error, so fill shows its own words for it and
        // no error box.
        figures.newer = true;
    } catch (const SumquillError& error) {
        figures.error = error.message();
    }
    return figures;
}

QTableWidgetItem* WordsCell(const QString& text, const QTableWidget& table, int lines) {
    // The cell shows the text cut to the table's width in at most `lines` lines. The full text
    // stays in the accessible role for the screen reader.
    auto* item = new QTableWidgetItem(ElidedText(text, table.font(), table.width(), lines));
    item->setData(Qt::AccessibleTextRole, text);
    return item;
}

// Orca says a column's name only when Left or Right moves into it, and a
// parent going down a column would otherwise hear bare numbers.
void NameCells(QTableWidget& table) {
    // Puts each column's head in front of each cell's spoken text, with the head's line breaks
    // turned into spaces. Each call adds the head again, so it belongs right after fresh items are
    // set, as every fill here does.
    for (int column = 0; column < table.columnCount(); ++column) {
        const QString header =
            table.horizontalHeaderItem(column)->text().replace(u'\n', u' ') + u' ';
        for (int row = 0; row < table.rowCount(); ++row)
            if (QTableWidgetItem* item = table.item(row, column))
                item->setData(Qt::AccessibleTextRole,
                              ForSpeech(header + item->data(Qt::AccessibleTextRole).toString()));
    }
    // The keyboard starts on the first row, which the screen reader reads as
    // the table takes it; Down then goes on to the second.
    if (table.rowCount() > 0)
        table.setCurrentCell(0, 0);
}

void ProgressWindow::fill(const Figures& figures) {
    // Set from the figures that came back, which may name another child than the one asked for
    // when that one was not in the list.
    Shown = figures.child;
    fillChildren(figures);
    // Whatever went wrong, the window says what it knows in words.
    EmptyLabel->setText(
        line(figures.newer ? PackLine::Progress::NewerHistory : PackLine::Progress::NoHistory));
    // A history with no play, a newer history and an error all count as empty: no table or chart,
    // only the words.
    const bool empty = figures.empty || figures.newer || !figures.error.isEmpty();
    if (!empty) {
        fillTable(figures);
        fillChartChoice(figures);
        fillPlayed(figures);
        fillLearned(figures);
        fillPractise(figures);
    }
    showEmpty(empty);
    // The error box comes after the window has switched to its empty state.
    if (!figures.error.isEmpty())
        ShowErrorBox(figures.error);
}

void ProgressWindow::fillChildren(const Figures& figures) {
    // No change signal goes out while the list is cleared and refilled.
    const QSignalBlocker quiet(ChildChoice);
    ChildChoice->clear();
    QDateTime lastPlayed;
    for (const Child& child : figures.children) {
        ChildChoice->addItem(child.name, child.id);
        if (child.id == figures.child)
            lastPlayed = child.lastPlayed;
    }
    // If the shown child is not in the list, findData gives -1 and nothing is selected.
    ChildChoice->setCurrentIndex(ChildChoice->findData(figures.child));
    // One child needs no choice, so the box and its label show only when there are two or more.
    const bool choice = figures.children.size() >= 2;
    ChildLabel->setVisible(choice);
    ChildChoice->setVisible(choice);
    // Without children to ask, the last day of play the history shows.
    if (figures.children.isEmpty())
        for (const DayFigures& day : figures.days)
            if (day.questions > 0 && (!lastPlayed.isValid() || day.day > lastPlayed.date()))
                lastPlayed = day.day.startOfDay();
    // The day in words and the time as the clock shows it, without seconds.
    const QDateTime local = lastPlayed.toLocalTime();
    const QString day = Locale.toString(local.date(), QLocale::LongFormat);
    // An invalid lastPlayed means no play is known. With children the time of day is added; from
    // the history alone only a day is known, so the date stands alone.
    const QString when =
        !lastPlayed.isValid() ? line(PackLine::Figures::NotPlayedYet)
        : figures.children.isEmpty()
            ? line(PackLine::Figures::LastPlayedOn).arg(day)
            : line(PackLine::Figures::LastPlayedOn)
                  .arg(day + u' ' + Locale.toString(local.time(), QLocale::ShortFormat));
    ShowWords(*LastPlayed, when);
    LastPlayed->setAccessibleName(SpokenText(when));
}

void ProgressWindow::fillTable(const Figures& figures) {
    const QList<ProgressRow>& rows = figures.rows;
    Table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const ProgressRow& row = rows[r];
        QTableWidgetItem* name = WordsCell(operationName(row.operation), *Table);
        name->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        Table->setItem(r, 0, name);
        Table->setItem(r, 1, Cell(QString::number(row.level), true));
        int column = 2;
        // The first group of four columns holds all-time figures and the second the last week's,
        // matching the order of the heads.
        for (const ProgressFigures& f : {row.allTime, row.lastWeek}) {
            // Sets left by Back apart from the sets played to their end.
            Table->setItem(r, column++, Cell(QString::number(f.sets - f.setsLeftByBack), true));
            Table->setItem(r, column++, Cell(QString::number(f.setsLeftByBack), true));
            Table->setItem(r, column++, Cell(QString::number(f.questions), true));
            Table->setItem(r, column++, Cell(ShareText(f.firstTryRight, f.questions), true));
        }
    }
    NameCells(*Table);
}

void ProgressWindow::fillChartChoice(const Figures& figures) {
    Days = figures.days;
    // The choice before the refill is kept so that it can be found again in the new list.
    const QVariant before = ChartChoice->currentData();
    // With signals held, adding items draws nothing; the chart is drawn once, at the end.
    const QSignalBlocker quiet(ChartChoice);
    ChartChoice->clear();
    for (const auto& [operation, level] : ChartChoices(Days))
        ChartChoice->addItem(line(PackLine::Figures::OperationAtLevel)
                                 .arg(operationName(operation), Locale.toString(level)),
                             QVariant::fromValue(QPoint(operation, level)));
    // The same choice for another child where it played it too, else what
    // the child played last.
    int at = ChartChoice->findData(before);
    if (at < 0) {
        const auto [operation, level] = LatestChoice(Days);
        at = ChartChoice->findData(QVariant::fromValue(QPoint(operation, level)));
    }
    // With no choices at all, at stays -1, currentData is empty, and the chart is drawn with its
    // axes and no lines.
    ChartChoice->setCurrentIndex(at);
    ChartChoice->setEnabled(ChartChoice->count() > 1);
    drawChart();
}

void ProgressWindow::drawChart() {
    // An empty choice gives the point (0, 0), an operation and level that has no runs.
    const QPoint shown = ChartChoice->currentData().toPoint();
    const QStringList tips =
        DrawShareChart(*Chart, Days, {shown.x(), shown.y()}, Today, Locale, Lines);
    // Those who cannot point hear every point.
    ChartView->setAccessibleDescription(
        SpokenText(ChartChoice->currentText() + QStringLiteral(". ") + tips.join(u' ')));
}

void ProgressWindow::fillPlayed(const Figures& figures) {
    struct Sum {
        double seconds = 0;
        int sets = 0;
        int left = 0;
    };
    // Each date adds up every operation and level played on it.
    QMap<QDate, Sum> byDay;
    for (const DayFigures& day : figures.days) {
        Sum& sum = byDay[day.day];
        sum.seconds += day.playSeconds;
        sum.sets += day.sets;
        sum.left += day.setsLeftByBack;
    }
    const auto add = [&](int row, const QString& when, const Sum& sum) {
        Played->setItem(row, 0, Cell(when));
        Played->setItem(row, 1, Cell(Minutes(sum.seconds, Locale), true));
        Played->setItem(row, 2, Cell(Locale.toString(sum.sets - sum.left), true));
        Played->setItem(row, 3, Cell(Locale.toString(sum.left), true));
    };
    // The days come first, then the weeks, in one table.
    Played->setRowCount(PlayedDays + PlayedWeeks);
    // Today first, then the days before it; then the weeks ending today.
    for (int back = 0; back < PlayedDays; ++back) {
        const QDate day = Today.addDays(-back);
        add(back, Locale.toString(day, QLocale::LongFormat), byDay.value(day));
    }
    for (int week = 0; week < PlayedWeeks; ++week) {
        // Week 0 runs from six days before today to today, week 1 from 13 to 7 days before, and so
        // on. A date without play adds nothing, because value() gives an empty Sum.
        const QDate first = Today.addDays(-7 * week - 6);
        Sum sum;
        for (QDate day = first; day <= first.addDays(6); day = day.addDays(1)) {
            const Sum one = byDay.value(day);
            sum.seconds += one.seconds;
            sum.sets += one.sets;
            sum.left += one.left;
        }
        add(PlayedDays + week,
            line(PackLine::Figures::WeekFrom).arg(Locale.toString(first, QLocale::ShortFormat)),
            sum);
    }
    // The first column takes the room that is left; the number columns keep to their contents.
    Played->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < Played->columnCount(); ++column)
        Played->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    NameCells(*Played);
}

void ProgressWindow::fillLearned(const Figures& figures) {
    // One row per operation, including operations never played.
    Learned->setRowCount(OperationCount);
    for (int operation = 1; operation <= OperationCount; ++operation) {
        Learned->setItem(operation - 1, 0, Cell(operationName(operation)));
        Learned->setItem(operation - 1, 1,
                         Cell(Locale.toString(figures.learned[operation - 1]), true));
        Learned->setItem(operation - 1, 2,
                         Cell(Locale.toString(figures.learnedBefore[operation - 1]), true));
    }
    NameCells(*Learned);
}

void ProgressWindow::fillPractise(const Figures& figures) {
    const QList<MissedFact>& missed = figures.missed;
    // Rows keep the order that mostMissed gave.
    Practise->setRowCount(int(missed.size()));
    for (int r = 0; r < int(missed.size()); ++r) {
        Practise->setItem(r, 0,
                          Cell(missed[r].question, false, SpokenSum(Lines, missed[r].question)));
        Practise->setItem(r, 1, Cell(QString::number(missed[r].misses), true));
    }
    NameCells(*Practise);
    // The button is enabled as soon as there is a missed fact, even with no row selected;
    // PractiseClick then uses the first row.
    PractiseButton->setEnabled(!missed.isEmpty());
}
