#include "ProgressWindow.h"

#include "Accessibility.h"
#include "Colours.h"
#include "Elide.h"
#include "Error.h"
#include "ErrorBox.h"
#include "Fonts.h"
#include "PackLines.h"
#include "Pickers.h"
#include "ProgressWords.h"
#include "WindowPlacement.h"

#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QDateTimeAxis>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTimer>
#include <QValueAxis>
#include <cmath>

namespace {

// ---- Layout, in client pixels -------------------------------------------------

constexpr QSize ClientSize{720, 548};
const QString WindowFont = QStringLiteral("Tahoma");
constexpr int FontHeight = 12;
constexpr ColourValue ButtonFace = SystemColour(15);

constexpr QRect TableRect{8, 8, 704, 210};
constexpr QRect ChartRect{8, 226, 448, 274};
constexpr QRect PractiseHeadingRect{464, 226, 248, 20};
constexpr QRect PractiseRect{464, 248, 248, 252};
constexpr QRect EmptyRect{40, 120, 640, 120};
constexpr QRect ExportRect{8, 510, 140, 30};
constexpr QRect ClearRect{156, 510, 170, 30};
constexpr QRect StatusRect{334, 510, 260, 30};
constexpr QRect CloseRect{602, 510, 110, 30};
// While an export or a clear runs, in the status's place.
constexpr QRect ProgressRect{334, 514, 170, 22};
constexpr QRect CancelRect{510, 510, 84, 30};
// Room for a column's words on up to four lines.
constexpr int TableHeaderHeight = 60;
constexpr int MissedColumnWidth = 80;
constexpr int RowHeight = 22;

// ---- Words, by pack line ------------------------------------------------------

constexpr int CancelLine = 1;
constexpr int YesLine = 2;
constexpr int NoLine = 3;
constexpr std::array<int, 4> OperationLines{4, 5, 6, 7};
constexpr int LevelLine = 13;

constexpr int OperationCount = 4;
constexpr int ChartDays = 30;
constexpr int MissedShown = 10;
// The chart's days as month and day in figures, readable in every language.
const QString ChartDayFormat = QStringLiteral("MM-dd");
const QString ExportName = QStringLiteral("sumquill-history.csv");

// Orca reads a table as the keyboard enters it, but not the cell Qt made
// current on the way in, and Down then went past it: the current cell is made
// current again once the table has the keyboard, which Qt reports as the cell
// taking it.
class CurrentCellReader : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusIn)
            return false;
        auto* table = static_cast<QTableWidget*>(watched);
        QTimer::singleShot(0, table, [table] {
            const QModelIndex current = table->currentIndex();
            if (!current.isValid() || !table->hasFocus())
                return;
            QItemSelectionModel& cells = *table->selectionModel();
            cells.setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
            cells.setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        });
        return false;
    }
};

QTableWidget* NewTable(QWidget* parent, const QRect& place) {
    auto* table = new QTableWidget(parent);
    table->setGeometry(place);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    // Ten questions to practise fit without scrolling.
    table->verticalHeader()->setDefaultSectionSize(RowHeight);
    table->horizontalHeader()->setDefaultAlignment(
        Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    // The arrows move through the cells; Tab goes on to the next control.
    table->setTabKeyNavigation(false);
    table->installEventFilter(new CurrentCellReader(table));
    return table;
}

QTableWidgetItem* Cell(const QString& text, bool number, const QString& spoken = {}) {
    auto* item = new QTableWidgetItem(text);
    item->setData(Qt::AccessibleTextRole, spoken.isEmpty() ? text : spoken);
    item->setTextAlignment(number ? Qt::AlignRight | Qt::AlignVCenter
                                  : Qt::AlignLeft | Qt::AlignVCenter);
    return item;
}

// A pack line in a cell or a column's head of `table`: drawn as far as the
// table's width shows it, read whole.
QTableWidgetItem* WordsCell(const QString& text, const QTableWidget& table, int lines = 1) {
    auto* item = new QTableWidgetItem(ElidedText(text, table.font(), table.width(), lines));
    item->setData(Qt::AccessibleTextRole, text);
    return item;
}

// A pack line on a control of fixed size: drawn as far as it shows, read
// whole (a control that shows all of it is read by what it shows).
template <typename Control> void ShowWords(Control& control, const QString& text, int lines = 1) {
    const QString shown = ElidedText(text, control.font(), control.width(), lines);
    control.setText(shown);
    if (shown != text)
        control.setAccessibleName(text);
}

// Each cell is read with its column's words: Orca says a column's name only
// when Left or Right moves into it, and a parent going down a column would
// otherwise hear bare numbers. SPOKEN is the value as said, where it differs.
void NameCells(QTableWidget& table) {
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

// A day's point stands at its noon, so that the first and the last day are
// drawn whole inside the axis, which runs from the first day's start to the
// last day's end.
qint64 DayPosition(QDate day) {
    return QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch();
}

std::function<void()> ExportStepForTesting;

// The window's own connection, created and closed on the worker thread.
class WorkerHistory : public QObject {
public:
    explicit WorkerHistory(History& shared) : Shared(shared) {}
    History& history() {
        if (!Own)
            Own = Shared.openAnother();
        return Own ? *Own : Shared;
    }

private:
    History& Shared;
    std::unique_ptr<History> Own;
};

} // namespace

// What the window shows, read on the worker.
struct ProgressWindow::Figures {
    bool empty = true;
    bool newer = false;
    QString error;
    QList<ProgressRow> rows;
    QList<DayFigures> days;
    QList<MissedFact> missed;
};

void ProgressWindow::SetExportStepForTesting(std::function<void()> step) {
    ExportStepForTesting = std::move(step);
}

QString ShareText(int right, int questions) {
    if (questions <= 0)
        return QStringLiteral("\u2013");
    return QString::number(qint64(std::nearbyint(100.0 * right / questions))) +
           QStringLiteral(" %");
}

ProgressWindow::ProgressWindow(QWidget* parent, History& history, QStringList lines, QDate today)
    : QDialog(parent), Source(history), Lines(std::move(lines)), Today(today) {
    InstallAccessibility();
    createControls();
    wire();
    // A history that cannot give a connection of its own is read here.
    if (std::unique_ptr<History> probe = Source.openAnother()) {
        probe.reset();
        auto* state = new WorkerHistory(Source);
        state->moveToThread(&Worker);
        WorkerState = state;
        // Closed on its own thread, as its connection must be.
        connect(
            &Worker, &QThread::finished, state, [state] { delete state; }, Qt::DirectConnection);
        Worker.setObjectName(QStringLiteral("progress reader"));
        Worker.start();
    }
    read();
    CentreOnScreen(*this);
}

ProgressWindow::~ProgressWindow() {
    Stop = true;
    Worker.quit();
    Worker.wait();
}

template <typename Job, typename Done> void ProgressWindow::onWorker(Job job, Done done) {
    ++Pending;
    auto finish = [this, done](auto result) {
        --Pending;
        done(result);
    };
    if (!WorkerState) {
        finish(job(Source));
        return;
    }
    QMetaObject::invokeMethod(WorkerState, [this, job, finish, state = WorkerState] {
        auto result = job(static_cast<WorkerHistory*>(state)->history());
        QMetaObject::invokeMethod(this, [finish, result] { finish(result); });
    });
}

void ProgressWindow::waitUntilIdle() {
    while (Pending > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

QString ProgressWindow::line(int n) const {
    return ProgressText(Lines, n);
}

void ProgressWindow::createControls() {
    setWindowTitle(line(ProgressTitleLine));
    FixWindowFrame(*this, ClientSize, TitleButtons::Close);
    QPalette p = palette();
    p.setColor(QPalette::Window, ToQColor(ButtonFace));
    setPalette(p);
    setAutoFillBackground(true);
    setFont(PixelFont(WindowFont, FontHeight));

    Table = NewTable(this, TableRect);
    const QString allTime = u'\n' + line(AllTimeLine);
    const QString lastWeek = u'\n' + line(LastWeekLine);
    Table->setColumnCount(8);
    const QStringList heads{line(OperationColumnLine),
                            line(LevelLine),
                            line(SetsColumnLine) + allTime,
                            line(QuestionsColumnLine) + allTime,
                            line(FirstTryColumnLine) + allTime,
                            line(SetsColumnLine) + lastWeek,
                            line(QuestionsColumnLine) + lastWeek,
                            line(FirstTryColumnLine) + lastWeek};
    // A head wraps over the four lines its height holds.
    for (int c = 0; c < int(heads.size()); ++c)
        Table->setHorizontalHeaderItem(c, WordsCell(heads[c], *Table, 4));
    Table->horizontalHeader()->setFixedHeight(TableHeaderHeight);
    Table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    Table->setAccessibleName(line(ProgressTitleLine));

    Chart = new QChart();
    Chart->setTitleFont(PixelFont(WindowFont, FontHeight, true));
    Chart->setTitle(ElidedText(line(ChartTitleLine), Chart->titleFont(), ChartRect.width()));
    Chart->legend()->setAlignment(Qt::AlignBottom);
    Chart->legend()->setFont(PixelFont(WindowFont, FontHeight - 1));
    Chart->setMargins(QMargins(2, 2, 2, 2));
    ChartView = new QChartView(Chart, this);
    ChartView->setGeometry(ChartRect);
    ChartView->setRenderHint(QPainter::Antialiasing);
    ChartView->setAccessibleName(line(ChartTitleLine));
    // Tab stops on it, so that a screen reader says it is there.
    ChartView->setFocusPolicy(Qt::TabFocus);

    PractiseHeading = new QLabel(this);
    PractiseHeading->setGeometry(PractiseHeadingRect);
    PractiseHeading->setFont(PixelFont(WindowFont, FontHeight, true));
    ShowWords(*PractiseHeading, line(PractiseHeadingLine));
    Practise = NewTable(this, PractiseRect);
    Practise->setColumnCount(2);
    Practise->setHorizontalHeaderItem(0, WordsCell(line(QuestionColumnLine), *Practise));
    Practise->setHorizontalHeaderItem(1, WordsCell(line(TimesMissedColumnLine), *Practise));
    Practise->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    Practise->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    Practise->horizontalHeader()->resizeSection(1, MissedColumnWidth);
    Practise->setAccessibleName(line(PractiseHeadingLine));
    PractiseHeading->setBuddy(Practise);

    EmptyLabel = new QLabel(this);
    EmptyLabel->setGeometry(EmptyRect);
    EmptyLabel->setAlignment(Qt::AlignCenter);
    EmptyLabel->setWordWrap(true);
    EmptyLabel->setFont(PixelFont(WindowFont, FontHeight + 4));
    ShowWords(*EmptyLabel, line(NoHistoryLine),
              EmptyRect.height() / EmptyLabel->fontMetrics().height());

    ExportButton = new QPushButton(this);
    ExportButton->setGeometry(ExportRect);
    ShowWords(*ExportButton, line(ExportLine) + QStringLiteral("..."));
    ClearButton = new QPushButton(this);
    ClearButton->setGeometry(ClearRect);
    ShowWords(*ClearButton, line(ClearHistoryLine) + QStringLiteral("..."));
    StatusLabel = new QLabel(this);
    StatusLabel->setGeometry(StatusRect);
    StatusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    CloseButton = new QPushButton(this);
    CloseButton->setGeometry(CloseRect);
    ShowWords(*CloseButton, line(CloseLine));
    CloseButton->setDefault(true);
    Progress = new QProgressBar(this);
    Progress->setGeometry(ProgressRect);
    Progress->hide();
    CancelButton = new QPushButton(line(CancelLine), this);
    CancelButton->setGeometry(CancelRect);
    CancelButton->hide();
    for (QPushButton* button : {ExportButton, ClearButton, CloseButton, CancelButton})
        button->setAutoDefault(false);
    // The dots say a dialog follows; read out they are "dot dot dot".
    ExportButton->setAccessibleName(line(ExportLine));
    ClearButton->setAccessibleName(line(ClearHistoryLine));

    setTabOrder(Table, ChartView);
    setTabOrder(ChartView, Practise);
    setTabOrder(Practise, ExportButton);
    setTabOrder(ExportButton, ClearButton);
    setTabOrder(ClearButton, CloseButton);
}

void ProgressWindow::wire() {
    connect(ExportButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { ExportClick(); }); });
    connect(ClearButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { ClearClick(); }); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        Stop = true;
        CancelButton->setEnabled(false);
    });
}

void ProgressWindow::setBusy(bool busy, bool cancellable) {
    Progress->setVisible(busy);
    CancelButton->setVisible(busy && cancellable);
    CancelButton->setEnabled(true);
    StatusLabel->setVisible(!busy);
    ExportButton->setEnabled(!busy && EmptyLabel->isHidden());
    ClearButton->setEnabled(!busy && EmptyLabel->isHidden());
    if (busy) {
        Stop = false;
        Progress->setRange(0, 0);
        FocusBeforeBusy = focusWidget();
        (cancellable ? CancelButton : CloseButton)->setFocus();
    } else if (FocusBeforeBusy && FocusBeforeBusy->isEnabled() && FocusBeforeBusy->isVisible()) {
        // The keyboard goes back where it was, not on to whatever follows
        // the Cancel button that has just gone.
        FocusBeforeBusy->setFocus();
    }
}

// Reads the figures on the worker and shows them when they come.
void ProgressWindow::read() {
    const QDate today = Today;
    onWorker(
        [today](History& history) {
            Figures figures;
            try {
                figures.empty = history.isEmpty();
                if (!figures.empty) {
                    figures.rows = history.progress(EveryChild, today);
                    figures.days = history.lastDays(EveryChild, today, ChartDays);
                    figures.missed = history.mostMissed(EveryChild, MissedShown);
                }
            } catch (const NewerHistoryError&) {
                figures.newer = true;
            } catch (const SumquillError& error) {
                figures.error = error.message();
            }
            return figures;
        },
        [this](const Figures& figures) {
            fill(figures);
            emit figuresShown();
        });
}

void ProgressWindow::fill(const Figures& figures) {
    // Whatever went wrong, the window says what it knows in words.
    EmptyLabel->setText(line(figures.newer ? NewerHistoryLine : NoHistoryLine));
    const bool empty = figures.empty || figures.newer || !figures.error.isEmpty();
    if (!empty) {
        fillTable(figures);
        fillChart(figures);
        fillPractise(figures);
    }
    showEmpty(empty);
    if (!figures.error.isEmpty())
        ShowErrorBox(figures.error);
}

void ProgressWindow::showEmpty(bool empty) {
    EmptyLabel->setVisible(empty);
    for (QWidget* figures :
         std::initializer_list<QWidget*>{Table, ChartView, PractiseHeading, Practise})
        figures->setVisible(!empty);
    ExportButton->setEnabled(!empty);
    ClearButton->setEnabled(!empty);
    CloseButton->setFocus();
}

void ProgressWindow::fillTable(const Figures& figures) {
    const QList<ProgressRow>& rows = figures.rows;
    Table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const ProgressRow& row = rows[r];
        const QString operation = row.operation >= 1 && row.operation <= OperationCount
                                      ? line(OperationLines[row.operation - 1])
                                      : QString::number(row.operation);
        QTableWidgetItem* name = WordsCell(operation, *Table);
        name->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        Table->setItem(r, 0, name);
        Table->setItem(r, 1, Cell(QString::number(row.level), true));
        int column = 2;
        for (const ProgressFigures& f : {row.allTime, row.lastWeek}) {
            Table->setItem(r, column++, Cell(QString::number(f.sets), true));
            Table->setItem(r, column++, Cell(QString::number(f.questions), true));
            Table->setItem(r, column++, Cell(ShareText(f.firstTryRight, f.questions), true));
        }
    }
    NameCells(*Table);
}

void ProgressWindow::fillChart(const Figures& figures) {
    Chart->removeAllSeries();
    for (QAbstractAxis* axis : Chart->axes())
        Chart->removeAxis(axis);
    auto* days = new QDateTimeAxis(Chart);
    days->setFormat(ChartDayFormat);
    days->setRange(Today.addDays(1 - ChartDays).startOfDay(), Today.endOfDay());
    days->setTickCount(6);
    auto* share = new QValueAxis(Chart);
    share->setRange(0, 100);
    share->setTickCount(6);
    share->setLabelFormat(QStringLiteral("%d %"));
    Chart->addAxis(days, Qt::AlignBottom);
    Chart->addAxis(share, Qt::AlignLeft);

    // The levels of an operation together, a point a day.
    QMap<QPair<int, QDate>, QPair<int, int>> pooled;
    for (const DayFigures& day : figures.days) {
        if (day.operation < 1 || day.operation > OperationCount || day.questions <= 0)
            continue;
        QPair<int, int>& sum = pooled[{day.operation, day.day}];
        sum.first += day.firstTryRight;
        sum.second += day.questions;
    }
    std::array<QLineSeries*, OperationCount> lines{};
    for (auto it = pooled.cbegin(); it != pooled.cend(); ++it) {
        const DayFigures day{it.key().first, 0, it.key().second, it->second, it->first};
        QLineSeries*& series = lines[day.operation - 1];
        if (!series) {
            series = new QLineSeries(Chart);
            // The legend has the chart's width for all of its entries.
            series->setName(ElidedText(line(OperationLines[day.operation - 1]),
                                       Chart->legend()->font(), ChartRect.width() / 2));
            series->setPointsVisible(true);
        }
        series->append(qreal(DayPosition(day.day)), 100.0 * day.firstTryRight / day.questions);
    }
    for (QLineSeries* series : lines) {
        if (!series)
            continue;
        Chart->addSeries(series);
        series->attachAxis(days);
        series->attachAxis(share);
    }
}

void ProgressWindow::fillPractise(const Figures& figures) {
    const QList<MissedFact>& missed = figures.missed;
    Practise->setRowCount(int(missed.size()));
    for (int r = 0; r < int(missed.size()); ++r) {
        Practise->setItem(r, 0,
                          Cell(missed[r].question, false, SpokenSum(Lines, missed[r].question)));
        Practise->setItem(r, 1, Cell(QString::number(missed[r].misses), true));
    }
    NameCells(*Practise);
}

void ProgressWindow::ExportClick() {
    // The documents folder where there is one, else home, never the folder
    // the program happened to be started from.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const std::optional<QString> chosen = ChooseFileToSave(
        this, {ExportName, folder, line(CsvFilesLine) + QStringLiteral(" (*.csv)")});
    if (!chosen)
        return;
    StatusLabel->clear();
    StatusLabel->setToolTip(QString());
    setBusy(true, true);
    const QString target = *chosen;
    QProgressBar* bar = Progress;
    struct Outcome {
        bool written = false;
        QString error;
    };
    onWorker(
        [this, target, bar](History& history) {
            Outcome outcome;
            // Written beside the chosen name and put in its place at the end,
            // so that a failure or a cancel leaves no file, not even part of
            // one, and an existing one untouched.
            QSaveFile file(target);
            try {
                if (!file.open(QIODevice::WriteOnly))
                    throw SumquillError(file.errorString());
                const bool whole =
                    history.exportCsv(EveryChild, file, [&](qint64 done, qint64 total) {
                        QMetaObject::invokeMethod(bar, [bar, done, total] {
                            bar->setRange(0, 1000);
                            bar->setValue(total > 0 ? int(1000 * done / total) : 0);
                        });
                        if (ExportStepForTesting)
                            ExportStepForTesting();
                        return !Stop.load();
                    });
                if (!whole || Stop) {
                    file.cancelWriting();
                    return outcome;
                }
                if (!file.commit())
                    throw SumquillError(file.errorString());
                outcome.written = true;
            } catch (const SumquillError& error) {
                file.cancelWriting();
                outcome.error = QStringLiteral("Cannot write file \"%1\". %2")
                                    .arg(QDir::toNativeSeparators(target), error.message());
            }
            return outcome;
        },
        [this, target](const Outcome& outcome) {
            setBusy(false, false);
            // The keyboard is back on Export, where the parent left it.
            ExportButton->setFocus();
            if (outcome.written) {
                StatusLabel->setText(line(SavedLine) + QStringLiteral(": ") +
                                     QFileInfo(target).fileName());
                // Said where the keyboard is, without the colon, which would be read out.
                Announce(*this, line(SavedLine) + u' ' + QFileInfo(target).fileName());
                StatusLabel->setToolTip(QDir::toNativeSeparators(target));
            } else if (!outcome.error.isEmpty()) {
                ShowErrorBox(outcome.error);
            }
        });
}

void ProgressWindow::ClearClick() {
    if (!AskToConfirm(this, line(ConfirmClearLine), line(YesLine), line(NoLine)))
        return;
    StatusLabel->clear();
    setBusy(true, false);
    onWorker(
        [](History& history) {
            try {
                history.clear();
            } catch (const SumquillError& error) {
                return error.message();
            }
            return QString();
        },
        [this](const QString& error) {
            setBusy(false, false);
            if (!error.isEmpty())
                ShowErrorBox(error);
            read();
        });
}

void ShowProgressWindow(QWidget* parent, History& history, const QStringList& lines) {
    ProgressWindow window(parent, history, lines);
    window.exec();
}
