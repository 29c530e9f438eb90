#pragma once

#include "History.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>

class QChart;
class QChartView;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

// The progress window for parents and teachers: for each operation and level
// the sets, questions and share right at the first try, all time and over the
// last seven days; a chart of that share a day over the last thirty days, a
// line per operation; the questions missed most often; export and clearing.
// Every word comes from the pack lines it is given.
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
    static constexpr QRect ClassButtonPlace{510, 510, 84, 30};

    // `lines` is the pack as the main window reads it, fallbacks filled in;
    // `today` the local calendar day the figures count back from.
    ProgressWindow(QWidget* parent, History& history, QStringList lines,
                   QDate today = QDate::currentDate());
    ~ProgressWindow() override;

    QTableWidget* table() const { return Table; }
    QChart* chart() const { return Chart; }
    QChartView* chartView() const { return ChartView; }
    QLabel* practiseHeading() const { return PractiseHeading; }
    QTableWidget* practise() const { return Practise; }
    QLabel* emptyLabel() const { return EmptyLabel; }
    QLabel* statusLabel() const { return StatusLabel; }
    QPushButton* exportButton() const { return ExportButton; }
    QPushButton* clearButton() const { return ClearButton; }
    QPushButton* closeButton() const { return CloseButton; }
    QProgressBar* progressBar() const { return Progress; }
    QPushButton* cancelButton() const { return CancelButton; }

    void ExportClick();
    void ClearClick();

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
    struct Figures;
    void createControls();
    void wire();
    void read();
    void fill(const Figures& figures);
    void fillTable(const Figures& figures);
    void fillChart(const Figures& figures);
    void fillPractise(const Figures& figures);
    void showEmpty(bool empty);
    void setBusy(bool busy, bool cancellable);
    // Runs `job` with the window's own history on its thread, then `done`
    // with its result on this one.
    template <typename Job, typename Done> void onWorker(Job job, Done done);
    QString line(int n) const;

    History& Source;
    QThread Worker;
    QObject* WorkerState = nullptr;
    std::atomic<bool> Stop{false};
    int Pending = 0;
    QStringList Lines;
    QDate Today;
    QTableWidget* Table = nullptr;
    QChartView* ChartView = nullptr;
    QChart* Chart = nullptr;
    QLabel* PractiseHeading = nullptr;
    QTableWidget* Practise = nullptr;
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
void ShowProgressWindow(QWidget* parent, History& history, const QStringList& lines);

// The share right at the first try in whole per cent, " %" after it; a dash
// where there were no questions.
QString ShareText(int right, int questions);
