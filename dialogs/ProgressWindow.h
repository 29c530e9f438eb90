#pragma once

#include "History.h"

#include <QDialog>
#include <QStringList>

class QChart;
class QChartView;
class QLabel;
class QPushButton;
class QTableWidget;

// The progress window for parents and teachers: for each operation and level
// the sets, questions and share right at the first try, all time and over the
// last seven days; a chart of that share a day over the last thirty days, a
// line per operation; the questions missed most often; export and clearing.
// Every word comes from the pack lines it is given.
class ProgressWindow : public QDialog {
    Q_OBJECT

public:
    // `lines` is the pack as the main window reads it, fallbacks filled in;
    // `today` the local calendar day the figures count back from.
    ProgressWindow(QWidget* parent, History& history, QStringList lines,
                   QDate today = QDate::currentDate());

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

    void ExportClick();
    void ClearClick();

private:
    void createControls();
    void wire();
    void fill();
    void fillTable();
    void fillChart();
    void fillPractise();
    void showEmpty(bool empty);
    QString line(int n) const;

    History& Source;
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
    QPushButton* CloseButton = nullptr;
};

// Opens the window modally and returns once it has closed.
void ShowProgressWindow(QWidget* parent, History& history, const QStringList& lines);

// The share right at the first try in whole per cent, " %" after it; a dash
// where there were no questions.
QString ShareText(int right, int questions);
