#pragma once

#include "SchoolServer.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QChart;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// The class view for a teacher: the pupils of its classes with their sets,
// questions, share right at the first try and when each last played; the
// facts the class misses most; a chart of the share day by day for the class
// or one pupil; and the class as a CSV file with each pupil and machine. All
// of it is read from the school's server on a thread of its own, so the
// window never waits for the network.
class ClassWindow : public QDialog {
    Q_OBJECT

public:
    ClassWindow(QWidget* parent, SchoolServerConfig server, QStringList lines,
                QDate today = QDate::currentDate());
    ~ClassWindow() override;

    QTableWidget* pupilsTable() const { return Pupils; }
    QTableWidget* missedTable() const { return Missed; }
    QComboBox* chartChoice() const { return ChartChoice; }
    QChart* chart() const { return Chart; }
    QLabel* statusLabel() const { return Status; }
    QPushButton* exportButton() const { return ExportButton; }

    // Whether the class has been read (or its reading failed).
    bool loaded() const { return Loaded; }

    void ExportClick();
    // Exports to `path` without asking, for tests.
    void exportTo(const QString& path);

signals:
    void loadFinished();
    void exportFinished(bool ok);

private:
    struct Figures;
    void createControls();
    void load();
    void showFigures(const Figures& figures);
    void showChart();
    QString line(int n) const;
    // Runs `work` on a thread of its own with a connection of its own, then
    // `done` on this window's thread, if it is still open.
    void inBackground(std::function<void(SchoolClass&)> work, std::function<void()> done);

    SchoolServerConfig Server;
    QStringList Lines;
    QDate Today;
    QTableWidget* Pupils = nullptr;
    QTableWidget* Missed = nullptr;
    QComboBox* ChartChoice = nullptr;
    QChart* Chart = nullptr;
    QLabel* Status = nullptr;
    QPushButton* ExportButton = nullptr;
    QPushButton* CloseButton = nullptr;
    bool Loaded = false;
    QList<ClassDay> Days; // every pupil's days of play
    std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
};

// Offers the class view in `progress` when the school's server knows the
// login as a teacher: a "Class..." button at `place`, shown once the server
// has said so (asked on a thread of its own) and hidden while `busy` shows.
void OfferClassView(QDialog& progress, const SchoolServerConfig& server, const QStringList& lines,
                    const QRect& place, QWidget* busy);
