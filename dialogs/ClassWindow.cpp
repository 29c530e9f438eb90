/*
 * Shows a teacher's class from the school's server: a table of pupils, a table of the most-missed
 * questions, a day-by-day chart for the whole class or one pupil, and a CSV export. Every server
 * call goes through inBackground, which opens its own SchoolClass connection on a detached thread
 * and posts the follow-up to the application's thread, where it is skipped once the window is
 * gone. load fills a shared Figures on that thread, and showFigures copies it into the controls.
 * showChart redraws from the kept Days whenever the chart choice changes. OfferClassView adds a
 * button to another dialog, and the button appears only after the server confirms that the login
 * teaches.
 */
#include "ClassWindow.h"

#include "Accessibility.h"
#include "Colours.h"
#include "Error.h"
#include "ErrorBox.h"
#include "FigureTables.h"
#include "Fonts.h"
#include "PackLines.h"
#include "Pickers.h"
#include "WindowPlacement.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeAxis>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QScatterSeries>
#include <QStandardPaths>
#include <QTableWidget>
#include <QValueAxis>
#include <thread>

using namespace FigureLayout;
using namespace PackLine::Figures;
namespace Progress = PackLine::Progress;

namespace {

// Client-area layout in pixels: the pupils table runs across the top; below it the chart choice
// and chart sit on the left beside the missed list; export, status and close share the bottom row.
constexpr QSize ClientSize{760, 560};
constexpr QRect PupilsRect{8, 8, 744, 200};
constexpr QRect ChoiceRect{8, 216, 300, 26};
constexpr QRect ChartRect{8, 246, 480, 264};
constexpr QRect MissedRect{496, 216, 256, 294};
constexpr QRect ExportRect{8, 520, 180, 30};
constexpr QRect StatusRect{196, 520, 430, 30};
constexpr QRect CloseRect{642, 520, 110, 30};

} // namespace

// Carries what the worker thread read over to the GUI thread; a non-empty problem means the
// reading failed, and then the lists are not shown.
struct ClassWindow::Figures {
    QList<PupilFigures> pupils;
    QList<MissedFact> missed;
    QList<ClassDay> days;
    QString problem;
};

// load comes last, after the controls it fills exist; its results arrive later through the event
// queue, never inside the constructor.
ClassWindow::ClassWindow(QWidget* parent, SchoolServerConfig server, QStringList lines, QDate today)
    : QDialog(parent), Server(std::move(server)), Lines(std::move(lines)), Today(today) {
    InstallAccessibility();
    createControls();
    CentreOnScreen(*this);
    load();
}

// Marks every pending follow-up as dead; this runs in the derived destructor, before the QObject
// base clears the QPointer, so from here on a follow-up is refused even before QPointer sees the
// window go.
ClassWindow::~ClassWindow() {
    *Alive = false;
}

QString ClassWindow::line(int n) const {
    return LineOrBuiltIn(Lines, n);
}

void ClassWindow::createControls() {
    setWindowTitle(line(ClassTitle));
    DressFigureWindow(*this, ClientSize);

    Pupils = NewTable(this, PupilsRect,
                      {line(PupilColumn), line(MachineColumn), line(Progress::SetsColumn),
                       line(Progress::QuestionsColumn), line(Progress::FirstTryColumn),
                       line(LastPlayedColumn)});
    Pupils->setAccessibleName(line(ClassTitle));

    ChartChoice = new QComboBox(this);
    ChartChoice->setGeometry(ChoiceRect);
    // The first entry carries empty data, which showChart reads as the whole class; each pupil
    // added later carries the pupil's name instead.
    ChartChoice->addItem(line(WholeClass), QString());
    ChartChoice->setAccessibleName(line(Progress::ChartTitle));

    Chart = new QChart();
    Chart->setTitle(line(Progress::ChartTitle));
    Chart->setTitleFont(PixelFont(WindowFont, FontHeight, true));
    Chart->legend()->hide();
    auto* view = new QChartView(Chart, this);
    view->setGeometry(ChartRect);
    view->setRenderHint(QPainter::Antialiasing);

    Missed = NewTable(this, MissedRect,
                      {line(Progress::QuestionColumn), line(Progress::TimesMissedColumn)});
    Missed->setAccessibleName(line(Progress::PractiseHeading));

    ExportButton = new QPushButton(line(ClassExport) + QStringLiteral("..."), this);
    ExportButton->setGeometry(ExportRect);
    // Off until the class has been read, and off again while an export runs.
    ExportButton->setEnabled(false);
    Status = new QLabel(line(ClassLoading), this);
    Status->setGeometry(StatusRect);
    Status->setWordWrap(true);
    CloseButton = new QPushButton(line(Progress::Close), this);
    CloseButton->setGeometry(CloseRect);

    connect(ExportButton, &QPushButton::clicked, this, Guarded([this] { ExportClick(); }));
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ChartChoice, &QComboBox::currentIndexChanged, this, Guarded([this] { showChart(); }));
}

// The server settings are copied into the thread, which never touches the window; `done` is posted
// to the application object as a queued call, so it runs on the GUI thread after the connection
// has been closed.
void ClassWindow::inBackground(std::function<void(SchoolClass&)> work, std::function<void()> done) {
    const std::shared_ptr<bool> alive = Alive;
    QPointer<ClassWindow> window(this);
    std::thread([server = Server, work = std::move(work), done = std::move(done), alive, window] {
        {
            // The connection is made, used and closed on this thread.
            SchoolClass school(server);
            work(school);
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, window, done] {
                // Both guards are checked on the GUI thread; a window closed in the meantime drops
                // the result, so `done` may use the window's members directly.
                if (*alive && window)
                    done();
            },
            Qt::QueuedConnection);
    }).detach();
}

void ClassWindow::load() {
    // Shared by both lambdas: the worker writes it, and the follow-up reads it only after the
    // queued post, so the two never run at once.
    auto figures = std::make_shared<Figures>();
    const QDate today = Today;
    inBackground(
        [figures, today](SchoolClass& school) {
            try {
                // A login that teaches no class is reported like a failed read, and the lists stay
                // empty.
                if (!school.isTeacher()) {
                    figures->problem = QStringLiteral("This login teaches no class");
                    return;
                }
                figures->pupils = school.pupils();
                figures->missed = school.mostMissed(MissedShown);
                figures->days = school.lastDays(today, ChartDays);
            } catch (const SumquillError& error) {
                figures->problem = error.message();
            }
        },
        [this, figures] { showFigures(*figures); });
}

void ClassWindow::showFigures(const Figures& figures) {
    // Set even on failure, so loaded() reports that reading has ended; loadFinished is emitted on
    // both paths.
    Loaded = true;
    if (!figures.problem.isEmpty()) {
        Status->setText(figures.problem);
        Announce(*this, figures.problem);
        emit loadFinished();
        return;
    }
    Status->clear();
    const QLocale locale;
    // The column order follows the heads given in createControls; the last-played column shows a
    // dash when the server gave no time.
    Pupils->setRowCount(int(figures.pupils.size()));
    for (int row = 0; row < figures.pupils.size(); ++row) {
        const PupilFigures& p = figures.pupils[row];
        Pupils->setItem(row, 0, Cell(p.pupil));
        Pupils->setItem(row, 1, Cell(p.machines));
        Pupils->setItem(row, 2, Cell(QString::number(p.sets), true));
        Pupils->setItem(row, 3, Cell(QString::number(p.questions), true));
        Pupils->setItem(row, 4, Cell(ShareText(p.firstTryRight, p.questions), true));
        Pupils->setItem(row, 5,
                        Cell(p.lastPlayed.isValid()
                                 ? locale.toString(p.lastPlayed.toLocalTime(), QLocale::ShortFormat)
                                 : QStringLiteral("\u2013")));
        // The item's data is the pupil's name, which showChart matches against each ClassDay's
        // pupil.
        ChartChoice->addItem(p.pupil, p.pupil);
    }
    Missed->setRowCount(int(figures.missed.size()));
    for (int row = 0; row < figures.missed.size(); ++row) {
        Missed->setItem(row, 0, Cell(figures.missed[row].question));
        Missed->setItem(row, 1, Cell(QString::number(figures.missed[row].misses), true));
    }
    // Kept so that the chart can be redrawn for another choice without asking the server again.
    Days = figures.days;
    showChart();
    ExportButton->setEnabled(true);
    emit loadFinished();
}

// The share right at the first try, a point a day played; days without play
// break the line instead of being bridged.
void ClassWindow::showChart() {
    // removeAllSeries discards the old lines and points, but the axes have to be taken off by
    // hand.
    Chart->removeAllSeries();
    // Taken off the chart, an axis is ours to delete.
    for (QAbstractAxis* axis : Chart->axes()) {
        Chart->removeAxis(axis);
        delete axis;
    }
    const QString pupil = ChartChoice->currentData().toString();
    auto* xAxis = new QDateTimeAxis;
    xAxis->setFormat(QLocale().dateFormat(QLocale::ShortFormat));
    // With ChartDays 30 and Today the 30th of a month, the axis runs from midnight on the 1st to
    // just before midnight on the 30th: 30 whole days, today included.
    xAxis->setRange(QDateTime(Today.addDays(1 - ChartDays), QTime(0, 0)),
                    QDateTime(Today, QTime(23, 59, 59)));
    auto* yAxis = new QValueAxis;
    yAxis->setRange(0, 100);
    // Shares run from 0 to 100 and are labelled like "75 %".
    yAxis->setLabelFormat(QStringLiteral("%d %%"));
    Chart->addAxis(xAxis, Qt::AlignBottom);
    Chart->addAxis(yAxis, Qt::AlignLeft);
    auto* points = new QScatterSeries;
    points->setMarkerSize(7);
    QLineSeries* run = nullptr;
    QDate previous;
    const auto attach = [&](QXYSeries* series) {
        Chart->addSeries(series);
        series->attachAxis(xAxis);
        series->attachAxis(yAxis);
    };
    // The class's days are its pupils' added up.
    QMap<QDate, ClassDay> shown;
    for (const ClassDay& day : Days) {
        if (!pupil.isEmpty() && day.pupil != pupil)
            continue;
        ClassDay& sum = shown[day.day];
        sum.day = day.day;
        sum.questions += day.questions;
        sum.firstTryRight += day.firstTryRight;
    }
    for (const ClassDay& day : shown) {
        // Days with no questions are left out, which also avoids dividing by zero, and they count
        // as gaps.
        if (day.questions <= 0)
            continue;
        // A new line series starts at the first day and after every gap: days 3, 4 and 6 give one
        // line over 3 and 4 and a separate line at 6.
        if (!run || previous.daysTo(day.day) != 1) {
            run = new QLineSeries;
            attach(run);
        }
        // For example, 18 right out of 24 questions gives 75.
        const double share = 100.0 * day.firstTryRight / day.questions;
        run->append(double(DayPosition(day.day)), share);
        // Every day also gets a marker; a day standing alone makes a line of one point, which
        // draws nothing, so the marker is what shows it.
        points->append(double(DayPosition(day.day)), share);
        previous = day.day;
    }
    attach(points);
}

void ClassWindow::ExportClick() {
    // Suggests a name ending in today's date in ISO form, in the user's documents folder; a
    // cancelled choice gives no path, and then nothing is exported.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const std::optional<QString> path = ChooseFileToSave(
        this, {QStringLiteral("sumquill-class-%1.csv").arg(Today.toString(Qt::ISODate)), folder,
               line(Progress::CsvFiles) + QStringLiteral(" (*.csv)")});
    if (path)
        exportTo(*path);
}

void ClassWindow::exportTo(const QString& path) {
    // Off while this export runs, so a second export cannot start; the follow-up turns it back on
    // whatever the outcome.
    ExportButton->setEnabled(false);
    auto problem = std::make_shared<QString>();
    inBackground(
        [path, problem](SchoolClass& school) {
            try {
                school.exportCsv(path);
            } catch (const SumquillError& error) {
                *problem = error.message();
            }
        },
        [this, path, problem] {
            ExportButton->setEnabled(true);
            // An empty problem means the file was written; the status then names the path using
            // the platform's separators.
            const QString said = problem->isEmpty() ? line(Progress::Saved) + QStringLiteral(": ") +
                                                          QDir::toNativeSeparators(path)
                                                    : *problem;
            Status->setText(said);
            Announce(*this, said);
            emit exportFinished(problem->isEmpty());
        });
}

namespace {

// Keeps the class button out of the way while the window shows its progress
// bar, where the two would share the room.
class HiddenWhileBusy : public QObject {
public:
    // Parented to the button, so it is deleted along with it; it only watches `busy` for show and
    // hide events.
    HiddenWhileBusy(QWidget* button, QWidget* busy) : QObject(button), Button(button) {
        busy->installEventFilter(this);
    }
    bool Teacher = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Teacher stays false until the server has confirmed, so the busy widget hiding cannot
        // reveal the button any earlier.
        if (event->type() == QEvent::Show)
            Button->hide();
        else if (event->type() == QEvent::Hide)
            Button->setVisible(Teacher);
        // Returning false lets the busy widget still receive every event.
        return false;
    }

private:
    QWidget* Button;
};

} // namespace

void OfferClassView(QDialog& progress, const SchoolServerConfig& server, const QStringList& lines,
                    const QRect& place, QWidget* busy) {
    const QString caption = LineOrBuiltIn(lines, ClassTitle);
    // Hidden until the server answers; it belongs to `progress`, so it goes when that dialog does.
    auto* button = new QPushButton(caption + QStringLiteral("..."), &progress);
    button->setGeometry(place);
    button->hide();
    HiddenWhileBusy* watch = busy ? new HiddenWhileBusy(button, busy) : nullptr;
    // Each click builds a fresh modal window for today, which is destroyed when exec returns.
    QObject::connect(button, &QPushButton::clicked, &progress, Guarded([&progress, server, lines] {
                         ClassWindow window(&progress, server, lines);
                         window.exec();
                     }));
    QPointer<QPushButton> guard(button);
    // The thread holds the button only through a QPointer, because the dialog may close before the
    // server answers.
    std::thread([server, guard, watch] {
        bool teacher = false;
        try {
            SchoolClass school(server);
            // Any server error leaves teacher false, so the button just stays hidden.
            teacher = school.isTeacher();
        } catch (const SumquillError&) {
            // A server out of reach offers no class; the window works on.
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, watch, teacher] {
                // watch is a child of the button, so as long as guard still points at the button,
                // watch exists too.
                if (!guard || !teacher)
                    return;
                if (watch)
                    watch->Teacher = true;
                guard->show();
            },
            Qt::QueuedConnection);
    }).detach();
}
