/*
 * Builds the progress window and keeps its slow work off the window's thread. Reading figures,
 * exporting and clearing each run as a job through onWorker. The job runs on a thread with the
 * window's own history connection when the history can open one, and otherwise at once on the
 * caller's thread. Results come back to the window: read hands figures to fill, export reports the
 * file, and clear reads again. Pending counts undelivered jobs. Stop, set by Cancel and the
 * destructor, is polled by the export. setBusy holds the controls still meanwhile.
 */
#include "ProgressWindow.h"

#include "Accessibility.h"
#include "Children.h"
#include "DialogLanguage.h"
#include "Elide.h"
#include "Error.h"
#include "ErrorBox.h"
#include "Fonts.h"
#include "GrownUpGate.h"
#include "PackLines.h"
#include "Pickers.h"
#include "ProgressWindowParts.h"
#include "WindowPlacement.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTableWidget>

using namespace FigureLayout;
using namespace ProgressLayout;

namespace {

// The start of the suggested file name, before the child's part and the .csv ending.
const QString ExportName = QStringLiteral("sumquill-history");

// Called on the worker at each export step when set.
std::function<void()> ExportStepForTesting;

// The window's own connection, created and closed on the worker thread.
class WorkerHistory : public QObject {
public:
    // Opens its connection lazily, on first use, so that the opening happens on the worker thread.
    explicit WorkerHistory(History& shared) : Shared(shared) {}
    History& history() {
        if (!Own)
            Own = Shared.openAnother();
        // If no connection of its own can be opened, the shared history is used.
        return Own ? *Own : Shared;
    }

private:
    History& Shared;
    std::unique_ptr<History> Own;
};

QLabel* NewLabel(QWidget* parent, const QRect& place, bool wrap = false) {
    auto* label = new QLabel(parent);
    label->setGeometry(place);
    label->setWordWrap(wrap);
    // Wrapped labels sit at the top of their place; single-line labels are centred vertically.
    label->setAlignment(Qt::AlignLeft | (wrap ? Qt::AlignTop : Qt::AlignVCenter));
    return label;
}

} // namespace

void ProgressWindow::SetExportStepForTesting(std::function<void()> step) {
    ExportStepForTesting = std::move(step);
}

QLocale ProgressWindow::PackLocale() {
    const QStringList languages = NotedDialogLanguages();
    // The first noted dialog language, or the default locale when none is noted.
    return languages.isEmpty() ? QLocale() : QLocale(languages.first());
}

int OperationOfQuestion(const QString& question) {
    const QStringList parts = question.split(u' ');
    // Reads the sign between the numbers. "7 x 8" gives "x" at index 2 and so operation 3. An
    // unknown sign gives index -1 and so 0, as does text with fewer than three parts.
    return parts.size() < 3 ? 0 : int(QStringList{"+", "-", "x", ":"}.indexOf(parts[1])) + 1;
}

// Keeps letters, numbers and marks and turns each run of other characters into one hyphen, never
// at the start. "a b!!c" gives "a-b-c".
QString FileNamePart(const QString& name) {
    QString part;
    for (const QChar c : name) {
        if (c.isLetterOrNumber() || c.isMark())
            part += c;
        else if (!part.isEmpty() && !part.endsWith(u'-'))
            part += u'-';
    }
    // A trailing "x!" leaves "x-" above, and this trims it to "x".
    while (part.endsWith(u'-'))
        part.chop(1);
    return part.left(MaxChildNameLength);
}

ProgressWindow::ProgressWindow(QWidget* parent, History& history, QStringList lines, QDate today,
                               ProgressSetup setup, QLocale locale)
    : QDialog(parent), Source(history), Setup(std::move(setup)), Locale(std::move(locale)),
      Lines(std::move(lines)), Today(today), Shown(Setup.firstChild) {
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
    // Without a worker, this read fills the window before the constructor returns.
    read(Shown);
    CentreOnScreen(*this);
}

ProgressWindow::~ProgressWindow() {
    // Stop makes a running export end at its next step, so that wait does not sit through the
    // whole file.
    Stop = true;
    Worker.quit();
    Worker.wait();
}

template <typename Job, typename Done> void ProgressWindow::onWorker(Job job, Done done) {
    // Counted before the job starts and uncounted just before done runs, so a done that starts
    // another job, as Clear's does, keeps the count right.
    ++Pending;
    auto finish = [this, done](auto result) {
        --Pending;
        done(result);
    };
    if (!WorkerState) {
        // Without a worker, both the job and done run before onWorker returns.
        finish(job(Source));
        return;
    }
    // The job runs on the thread WorkerState lives in. Its result is copied into a call posted to
    // the window, so done runs on the window's thread.
    QMetaObject::invokeMethod(WorkerState, [this, job, finish, state = WorkerState] {
        auto result = job(static_cast<WorkerHistory*>(state)->history());
        QMetaObject::invokeMethod(this, [finish, result] { finish(result); });
    });
}

void ProgressWindow::waitUntilIdle() {
    // Handles events, waiting up to 50 ms at a time, until every job has delivered its result.
    while (Pending > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

QString ProgressWindow::line(int n) const {
    return LineOrBuiltIn(Lines, n);
}

QString ProgressWindow::operationName(int operation) const {
    // An operation outside 1 to OperationCount shows as its number.
    return operation >= 1 && operation <= OperationCount ? line(PackLine::Operations[operation - 1])
                                                         : QString::number(operation);
}

QString ProgressWindow::shownChildName() const {
    const int at = ChildChoice->findData(Shown);
    // Empty when Shown is not in the list, as when no children were given.
    return at >= 0 ? ChildChoice->itemText(at) : QString();
}

void ProgressWindow::createControls() {
    using namespace PackLine::Progress;
    setWindowTitle(line(Title));
    DressFigureWindow(*this, ClientSize);

    ChildLabel = NewLabel(this, ChildLabelRect);
    ShowWords(*ChildLabel, line(PackLine::Figures::Child) + u':');
    ChildChoice = new QComboBox(this);
    ChildChoice->setGeometry(ChildRect);
    ChildChoice->setAccessibleName(line(PackLine::Figures::Child));
    ChildLabel->setBuddy(ChildChoice);
    // With two children or more; until they are known, nothing to choose.
    ChildLabel->hide();
    ChildChoice->hide();
    LastPlayed = NewLabel(this, LastPlayedRect);

    createFigures();
    createButtons();

    EmptyLabel = NewLabel(this, EmptyRect, true);
    EmptyLabel->setAlignment(Qt::AlignCenter);
    EmptyLabel->hide();

    // Tab moves through the controls in this order, whatever order they were created in.
    QWidget* order[] = {ChildChoice, Table,   ChartChoice,  ChartView,   Practise,   PractiseButton,
                        Played,      Learned, ExportButton, ClearButton, CloseButton};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void ProgressWindow::createFigures() {
    using namespace PackLine::Progress;
    namespace Words = PackLine::Figures;
    Table = NewTable(this, TableRect);
    const QString allTime = u'\n' + line(AllTime);
    const QString lastWeek = u'\n' + line(LastWeek);
    const QStringList heads{line(OperationColumn),
                            line(PackLine::Level),
                            line(SetsColumn) + allTime,
                            line(Words::LeftByBack) + allTime,
                            line(QuestionsColumn) + allTime,
                            line(FirstTryColumn) + allTime,
                            line(SetsColumn) + lastWeek,
                            line(Words::LeftByBack) + lastWeek,
                            line(QuestionsColumn) + lastWeek,
                            line(FirstTryColumn) + lastWeek};
    Table->setColumnCount(int(heads.size()));
    // A head wraps over the five lines its height holds.
    for (int c = 0; c < int(heads.size()); ++c)
        Table->setHorizontalHeaderItem(c, WordsCell(heads[c], *Table, 5));
    Table->horizontalHeader()->setFixedHeight(TableHeaderHeight);
    Table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    for (int c = 0; c < int(TableColumnWidths.size()); ++c)
        Table->horizontalHeader()->resizeSection(c, TableColumnWidths[size_t(c)]);
    // The last column takes any width the fixed ones leave.
    Table->horizontalHeader()->setStretchLastSection(true);
    Table->setAccessibleName(line(Title));

    ChartChoice = new QComboBox(this);
    ChartChoice->setGeometry(ChartChoiceRect);
    ChartChoice->setAccessibleName(line(Words::ChartShows));
    Chart = new QChart();
    Chart->setTitleFont(PixelFont(WindowFont, FontHeight, true));
    Chart->setTitle(ElidedText(line(ChartTitle), Chart->titleFont(), ChartRect.width()));
    Chart->setMargins(QMargins(4, 4, 4, 4));
    // The view takes over the chart, so the chart needs no owner of its own.
    ChartView = new QChartView(Chart, this);
    ChartView->setGeometry(ChartRect);
    ChartView->setRenderHint(QPainter::Antialiasing);
    ChartView->setFocusPolicy(Qt::StrongFocus);
    ChartView->setAccessibleName(line(ChartTitle));

    PractiseHeading = NewLabel(this, PractiseHeadingRect);
    PractiseHeading->setFont(PixelFont(WindowFont, FontHeight, true));
    ShowWords(*PractiseHeading, line(PackLine::Progress::PractiseHeading));
    PractiseRule = NewLabel(this, PractiseRuleRect, true);
    PractiseRule->setText(line(Words::PractiseRule));
    Practise = NewTable(this, PractiseRect);
    Practise->setColumnCount(2);
    Practise->setHorizontalHeaderItem(0, WordsCell(line(QuestionColumn), *Practise));
    Practise->setHorizontalHeaderItem(1, WordsCell(line(TimesMissedColumn), *Practise));
    Practise->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    Practise->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    Practise->horizontalHeader()->resizeSection(1, MissedColumnWidth);
    Practise->setAccessibleName(line(PackLine::Progress::PractiseHeading));
    Practise->setAccessibleDescription(line(Words::PractiseRule));

    PlayedHeading = NewLabel(this, PlayedHeadingRect);
    PlayedHeading->setFont(PractiseHeading->font());
    ShowWords(*PlayedHeading, line(Words::TimePlayed));
    Played = NewTable(
        this, PlayedRect,
        {line(Words::When), line(Words::Minutes), line(SetsColumn), line(Words::LeftByBack)});
    Played->setAccessibleName(line(Words::TimePlayed));
    LearnedHeading = NewLabel(this, LearnedHeadingRect);
    LearnedHeading->setFont(PractiseHeading->font());
    ShowWords(*LearnedHeading, line(Words::FactsLearned));
    Learned = NewTable(this, LearnedRect,
                       {line(OperationColumn), line(Words::LearnedNow),
                        line(Words::WeeksAgo).arg(Locale.toString(LearnedWeeksBack))});
    Learned->setAccessibleName(line(Words::FactsLearned));
}

void ProgressWindow::createButtons() {
    using namespace PackLine::Progress;
    PractiseButton = new QPushButton(this);
    PractiseButton->setGeometry(PractiseButtonRect);
    ShowWords(*PractiseButton, line(PackLine::Figures::PractiseThese));
    // Shown only when there is a practise callback to call.
    PractiseButton->setVisible(bool(Setup.practise));
    PractiseButton->setEnabled(false);

    ExportButton = new QPushButton(this);
    ExportButton->setGeometry(ExportRect);
    ShowWords(*ExportButton, line(Export) + QStringLiteral("..."));
    ClearButton = new QPushButton(this);
    ClearButton->setGeometry(ClearRect);
    ShowWords(*ClearButton, line(ClearHistory) + QStringLiteral("..."));
    StatusLabel = NewLabel(this, StatusRect);
    CloseButton = new QPushButton(this);
    CloseButton->setGeometry(CloseRect);
    ShowWords(*CloseButton, line(Close));
    // Enter closes the window. Every other button has auto-default turned off below, so focus on
    // them does not take Enter away from Close.
    CloseButton->setDefault(true);
    Progress = new QProgressBar(this);
    Progress->setGeometry(ProgressRect);
    Progress->hide();
    CancelButton = new QPushButton(line(PackLine::Cancel), this);
    CancelButton->setGeometry(CancelRect);
    CancelButton->hide();
    for (QPushButton* button :
         {PractiseButton, ExportButton, ClearButton, CloseButton, CancelButton})
        button->setAutoDefault(false);
    // The dots say a dialog follows; read out they are "dot dot dot".
    ExportButton->setAccessibleName(line(Export));
    ClearButton->setAccessibleName(line(ClearHistory));
}

void ProgressWindow::wire() {
    connect(ExportButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { ExportClick(); }); });
    connect(ClearButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { ClearClick(); }); });
    connect(PractiseButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { PractiseClick(); }); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    // The export polls Stop at each step. Disabling the button keeps a second press from doing
    // anything more.
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        Stop = true;
        CancelButton->setEnabled(false);
    });
    // Only the user's choice emits activated; choosing the child already shown reads nothing.
    connect(ChildChoice, &QComboBox::activated, this, [this](int index) {
        const qint64 child = ChildChoice->itemData(index).toLongLong();
        if (child != Shown)
            read(child);
    });
    // Programmatic changes are blocked during a refill, which draws once itself.
    connect(ChartChoice, &QComboBox::currentIndexChanged, this, [this] { drawChart(); });
    connect(Practise, &QTableWidget::itemSelectionChanged, this,
            [this] { PractiseButton->setEnabled(Practise->rowCount() > 0); });
}

void ProgressWindow::setBusy(bool busy, bool cancellable) {
    Progress->setVisible(busy);
    CancelButton->setVisible(busy && cancellable);
    // Re-enabled each time, undoing a press of Cancel in the last busy spell.
    CancelButton->setEnabled(true);
    StatusLabel->setVisible(!busy);
    // Export and Clear come back only while the figures are shown, not over the empty words.
    ExportButton->setEnabled(!busy && EmptyLabel->isHidden());
    ClearButton->setEnabled(!busy && EmptyLabel->isHidden());
    ChildChoice->setEnabled(!busy);
    if (busy) {
        // Stop is reset as each busy spell starts, so a Cancel left from before does not end the
        // new job.
        Stop = false;
        // A range of 0 to 0 makes the bar a moving busy indicator until the export's first step
        // sets a real range.
        Progress->setRange(0, 0);
        // Focus goes to Cancel when the job can be cancelled, and to Close otherwise, because the
        // buttons around it are disabled.
        FocusBeforeBusy = focusWidget();
        (cancellable ? CancelButton : CloseButton)->setFocus();
    } else if (FocusBeforeBusy && FocusBeforeBusy->isEnabled() && FocusBeforeBusy->isVisible()) {
        // The keyboard goes back where it was, not on to whatever follows
        // the Cancel button that has just gone.
        FocusBeforeBusy->setFocus();
    }
}

void ProgressWindow::showEmpty(bool empty) {
    EmptyLabel->setVisible(empty);
    for (QWidget* figures : std::initializer_list<QWidget*>{
             Table, ChartChoice, ChartView, PractiseHeading, PractiseRule, Practise, PlayedHeading,
             Played, LearnedHeading, Learned})
        figures->setVisible(!empty);
    // Shown only with figures and a practise callback together.
    PractiseButton->setVisible(!empty && Setup.practise);
    ExportButton->setEnabled(!empty);
    ClearButton->setEnabled(!empty);
    // Keeps the keyboard on the child choice while the user moves through children; otherwise
    // Close takes the focus.
    if (!ChildChoice->hasFocus())
        CloseButton->setFocus();
}

// Reads the figures on the worker and shows them when they come.
void ProgressWindow::read(qint64 child) {
    const QDate today = Today;
    // The window's children are read through the worker's own connection
    // when they are the history itself.
    Children* given = Setup.children;
    // dynamic_cast tells whether the children object is the history itself. If so, the job casts
    // the worker's own history instead of using the window's connection.
    const bool sameAsHistory = given && dynamic_cast<Children*>(&Source) == given;
    onWorker(
        [today, child, given, sameAsHistory](History& history) {
            // The worker's own connection, when it is also a Children; otherwise the given object,
            // used from the worker.
            Children* children = sameAsHistory ? dynamic_cast<Children*>(&history) : given;
            return ReadProgressFigures(history, children, child, today);
        },
        [this](const Figures& figures) {
            fill(figures);
            emit figuresShown();
        });
}

void ProgressWindow::PractiseClick() {
    if (!Setup.practise || Practise->rowCount() == 0)
        return;
    // With no current row, currentRow is -1 and the first row is used.
    const int row = std::max(0, Practise->currentRow());
    // The operation comes from the question's sign; text it cannot read gives 0 and ends here.
    const int operation = OperationOfQuestion(Practise->item(row, 0)->text());
    if (operation == 0)
        return;
    const qint64 child = Shown;
    // The child and callback are taken before accept closes the window. The set then starts after
    // the close.
    const auto practise = Setup.practise;
    // The window is gone before the set starts.
    accept();
    practise(child, operation);
}

void ProgressWindow::ExportClick() {
    // The documents folder where there is one, else home, never the folder
    // the program happened to be started from.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString part = FileNamePart(shownChildName());
    // A child part of "a-b" gives sumquill-history-a-b.csv; with no usable name the file is just
    // sumquill-history.csv.
    const QString name =
        (part.isEmpty() ? ExportName : ExportName + u'-' + part) + QStringLiteral(".csv");
    const std::optional<QString> chosen = ChooseFileToSave(
        this, {name, folder, line(PackLine::Progress::CsvFiles) + QStringLiteral(" (*.csv)")});
    if (!chosen)
        return;
    StatusLabel->clear();
    StatusLabel->setToolTip(QString());
    setBusy(true, true);
    const QString target = *chosen;
    const qint64 child = Shown;
    // The bar is captured by pointer so that the worker can post its updates to it.
    QProgressBar* bar = Progress;
    struct Outcome {
        bool written = false;
        QString error;
    };
    onWorker(
        [this, target, bar, child](History& history) {
            Outcome outcome;
            // Written beside the chosen name and put in its place at the end,
            // so that a failure or a cancel leaves no file, not even part of
            // one, and an existing one untouched.
            QSaveFile file(target);
            try {
                if (!file.open(QIODevice::WriteOnly))
                    throw SumquillError(file.errorString());
                // Each step posts an update to the bar's thread in thousandths: done 250 of total
                // 1000 gives 250, and a total of 0 gives 0.
                const bool whole = history.exportCsv(child, file, [&](qint64 done, qint64 total) {
                    QMetaObject::invokeMethod(bar, [bar, done, total] {
                        bar->setRange(0, 1000);
                        bar->setValue(total > 0 ? int(1000 * done / total) : 0);
                    });
                    if (ExportStepForTesting)
                        ExportStepForTesting();
                    // Stop is read anew at each step, so Cancel takes effect at the next one.
                    return !Stop.load();
                });
                // A cancel leaves outcome with neither written nor error, so the window then shows
                // nothing.
                if (!whole || Stop) {
                    file.cancelWriting();
                    return outcome;
                }
                if (!file.commit())
                    throw SumquillError(file.errorString());
                outcome.written = true;
            } catch (const SumquillError& error) {
                file.cancelWriting();
                // Names the target in the system's own separators, followed by the underlying
                // message.
                outcome.error = QStringLiteral("Cannot write file \"%1\". %2")
                                    .arg(QDir::toNativeSeparators(target), error.message());
            }
            return outcome;
        },
        [this, target](const Outcome& outcome) {
            const QString saved = line(PackLine::Progress::Saved);
            setBusy(false, false);
            // The keyboard is back on Export, where the parent left it.
            ExportButton->setFocus();
            // StatusLabel shows the name with a colon and keeps the whole path as its tool tip.
            if (outcome.written) {
                StatusLabel->setText(saved + QStringLiteral(": ") + QFileInfo(target).fileName());
                // Said where the keyboard is, without the colon, which would be read out.
                Announce(*this, saved + u' ' + QFileInfo(target).fileName());
                StatusLabel->setToolTip(QDir::toNativeSeparators(target));
            } else if (!outcome.error.isEmpty()) {
                ShowErrorBox(outcome.error);
            }
        });
}

void ProgressWindow::ClearClick() {
    // A grown-up first, then the question: a child never gets as far as Yes.
    if (Setup.gate && !Setup.gate->allows(this))
        return;
    const QString name = shownChildName();
    // With no name, as when no children were given, the general question is asked.
    const QString question = name.isEmpty() ? line(PackLine::Progress::ConfirmClear)
                                            : line(PackLine::Figures::ConfirmClearChild).arg(name);
    if (!AskToConfirm(this, question, line(PackLine::Yes), line(PackLine::No)))
        return;
    StatusLabel->clear();
    setBusy(true, false);
    const qint64 child = Shown;
    onWorker(
        [child](History& history) {
            try {
                // Errors are returned as text, because only the window's thread may show a box.
                history.clear(child);
            } catch (const SumquillError& error) {
                return error.message();
            }
            return QString();
        },
        [this](const QString& error) {
            setBusy(false, false);
            if (!error.isEmpty())
                ShowErrorBox(error);
            // Reads again even after a failure, so the window shows what the history holds now.
            read(Shown);
        });
}

void ShowProgressWindow(QWidget* parent, History& history, const QStringList& lines,
                        const ProgressSetup& setup) {
    // The window takes today's date once here; its default locale argument applies.
    ProgressWindow window(parent, history, lines, QDate::currentDate(), setup);
    window.exec();
}
