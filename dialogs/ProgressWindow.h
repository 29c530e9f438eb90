#pragma once

#include "FigureTables.h"
#include "History.h"
#include "ProgressSetup.h"

#include <QDialog>
#include <QLocale>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
struct ProgressWindowFigures;

// The progress window for parents and teachers, one child at a time: for each
// operation and level the sets, questions and share right at the first try,
// all time and over the last seven days; a chart of that share a day over the
// last thirty days for one operation at one level; minutes and sets a day and
// a week, and when the child last played; the questions worth practising and
// the facts learned; export and clearing of the child's history. Every word
// comes from the pack lines it is given.
//
// The window never waits for the database: it reads, exports and clears on a
// thread of its own, through a connection of its own, and shows the figures
// when they come; an export or a clear shows its progress and an export can
// be cancelled, while the window stays responsive.
class ProgressWindow : public QDialog {
    Q_OBJECT

public:
    // Where the school's class view is offered, when it is: beside Close,
    // sharing its room with the export's progress.
    static constexpr QRect ClassButtonPlace{598, 630, 80, 30};

    // `lines` is the pack as the main window reads it; `today` the local
    // calendar day the figures count back from; dates are written in `locale`,
    // the pack's language.
    ProgressWindow(QWidget* parent, History& history, QStringList lines,
                   QDate today = QDate::currentDate(), ProgressSetup setup = {},
                   QLocale locale = PackLocale());
    ~ProgressWindow() override;

    // The locale of the loaded pack's language, the system's when none is known.
    static QLocale PackLocale();

    QComboBox* childChoice() const { return ChildChoice; }
    QLabel* lastPlayedLabel() const { return LastPlayed; }
    QTableWidget* table() const { return Table; }
    QComboBox* chartChoice() const { return ChartChoice; }
    QChart* chart() const { return Chart; }
    QChartView* chartView() const { return ChartView; }
    QLabel* practiseHeading() const { return PractiseHeading; }
    QLabel* practiseRule() const { return PractiseRule; }
    QTableWidget* practise() const { return Practise; }
    QPushButton* practiseButton() const { return PractiseButton; }
    QTableWidget* playedTable() const { return Played; }
    QTableWidget* learnedTable() const { return Learned; }
    QLabel* emptyLabel() const { return EmptyLabel; }
    QLabel* statusLabel() const { return StatusLabel; }
    QPushButton* exportButton() const { return ExportButton; }
    QPushButton* clearButton() const { return ClearButton; }
    QPushButton* closeButton() const { return CloseButton; }
    QProgressBar* progressBar() const { return Progress; }
    QPushButton* cancelButton() const { return CancelButton; }
    // Whose figures are shown: a child's id, or EveryChild.
    qint64 shownChild() const { return Shown; }

    void ExportClick();
    void ClearClick();
    void PractiseClick();

    // Returns once nothing is being read, exported or cleared (for tests and
    // benchmarks; the window itself never waits).
    void waitUntilIdle();
    bool idle() const { return Pending == 0; }

    // Called on the worker after each step of an export reports its
    // progress, for tests that cancel halfway; nullptr for none.
    static void SetExportStepForTesting(std::function<void()> step);

signals:
    void figuresShown();

private:
    using Figures = ProgressWindowFigures;
    void createControls();
    void createFigures();
    void createButtons();
    void wire();
    void read(qint64 child);
    void fill(const Figures& figures);
    void fillChildren(const Figures& figures);
    void fillTable(const Figures& figures);
    void fillChartChoice(const Figures& figures);
    void drawChart();
    void fillPlayed(const Figures& figures);
    void fillLearned(const Figures& figures);
    void fillPractise(const Figures& figures);
    void showEmpty(bool empty);
    void setBusy(bool busy, bool cancellable);
    QString shownChildName() const;
    QString operationName(int operation) const;
    // Runs `job` with the window's own history on its thread, then `done`
    // with its result on this one.
    template <typename Job, typename Done> void onWorker(Job job, Done done);
    QString line(int n) const;

    History& Source;
    ProgressSetup Setup;
    QLocale Locale;
    QThread Worker;
    QObject* WorkerState = nullptr;
    std::atomic<bool> Stop{false};
    int Pending = 0;
    QStringList Lines;
    QDate Today;
    qint64 Shown = EveryChild;
    QList<DayFigures> Days; // the chart's days, every operation and level
    QStringList ChildNames;
    QComboBox* ChildChoice = nullptr;
    QLabel* ChildLabel = nullptr;
    QLabel* LastPlayed = nullptr;
    QTableWidget* Table = nullptr;
    QComboBox* ChartChoice = nullptr;
    QChartView* ChartView = nullptr;
    QChart* Chart = nullptr;
    QLabel* PractiseHeading = nullptr;
    QLabel* PractiseRule = nullptr;
    QTableWidget* Practise = nullptr;
    QPushButton* PractiseButton = nullptr;
    QLabel* PlayedHeading = nullptr;
    QTableWidget* Played = nullptr;
    QLabel* LearnedHeading = nullptr;
    QTableWidget* Learned = nullptr;
    QLabel* EmptyLabel = nullptr;
    QLabel* StatusLabel = nullptr;
    QPushButton* ExportButton = nullptr;
    QPushButton* ClearButton = nullptr;
    // Where the keyboard was when work began, to go back there when it ends.
    QPointer<QWidget> FocusBeforeBusy;
    QPushButton* CloseButton = nullptr;
    QProgressBar* Progress = nullptr;
    QPushButton* CancelButton = nullptr;
};

// Opens the window modally and returns once it has closed.
void ShowProgressWindow(QWidget* parent, History& history, const QStringList& lines,
                        const ProgressSetup& setup = {});

// The operation of a question as the generator writes it ("7 x 8 = ?" is 3);
// 0 for other text.
int OperationOfQuestion(const QString& question);

// `name` as part of a file name: letters and digits of any script, the rest
// turned into single hyphens.
QString FileNamePart(const QString& name);
