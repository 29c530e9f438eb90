#include "ProgressWindow.h"

#include "Accessibility.h"
#include "Colours.h"
#include "Error.h"
#include "ErrorBox.h"
#include "Fonts.h"
#include "PackLines.h"
#include "Pickers.h"
#include "ProgressWords.h"
#include "WindowPlacement.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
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
// Room for a column's words on up to four lines.
constexpr int TableHeaderHeight = 60;
constexpr int MissedColumnWidth = 80;
constexpr int RowHeight = 22;

// ---- Words, by pack line ------------------------------------------------------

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

} // namespace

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
    RunGuarded([this] { fill(); });
    CentreOnScreen(*this);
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
    Table->setHorizontalHeaderLabels(
        {line(OperationColumnLine), line(LevelLine), line(SetsColumnLine) + allTime,
         line(QuestionsColumnLine) + allTime, line(FirstTryColumnLine) + allTime,
         line(SetsColumnLine) + lastWeek, line(QuestionsColumnLine) + lastWeek,
         line(FirstTryColumnLine) + lastWeek});
    Table->horizontalHeader()->setFixedHeight(TableHeaderHeight);
    Table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    Table->setAccessibleName(line(ProgressTitleLine));

    Chart = new QChart();
    Chart->setTitle(line(ChartTitleLine));
    Chart->setTitleFont(PixelFont(WindowFont, FontHeight, true));
    Chart->legend()->setAlignment(Qt::AlignBottom);
    Chart->legend()->setFont(PixelFont(WindowFont, FontHeight - 1));
    Chart->setMargins(QMargins(2, 2, 2, 2));
    ChartView = new QChartView(Chart, this);
    ChartView->setGeometry(ChartRect);
    ChartView->setRenderHint(QPainter::Antialiasing);
    ChartView->setAccessibleName(line(ChartTitleLine));
    // Tab stops on it, so that a screen reader says it is there.
    ChartView->setFocusPolicy(Qt::TabFocus);

    PractiseHeading = new QLabel(line(PractiseHeadingLine), this);
    PractiseHeading->setGeometry(PractiseHeadingRect);
    PractiseHeading->setFont(PixelFont(WindowFont, FontHeight, true));
    Practise = NewTable(this, PractiseRect);
    Practise->setColumnCount(2);
    Practise->setHorizontalHeaderLabels({line(QuestionColumnLine), line(TimesMissedColumnLine)});
    Practise->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    Practise->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    Practise->horizontalHeader()->resizeSection(1, MissedColumnWidth);
    Practise->setAccessibleName(line(PractiseHeadingLine));
    PractiseHeading->setBuddy(Practise);

    EmptyLabel = new QLabel(line(NoHistoryLine), this);
    EmptyLabel->setGeometry(EmptyRect);
    EmptyLabel->setAlignment(Qt::AlignCenter);
    EmptyLabel->setWordWrap(true);
    EmptyLabel->setFont(PixelFont(WindowFont, FontHeight + 4));

    ExportButton = new QPushButton(line(ExportLine) + QStringLiteral("..."), this);
    ExportButton->setGeometry(ExportRect);
    ClearButton = new QPushButton(line(ClearHistoryLine) + QStringLiteral("..."), this);
    ClearButton->setGeometry(ClearRect);
    StatusLabel = new QLabel(this);
    StatusLabel->setGeometry(StatusRect);
    StatusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    CloseButton = new QPushButton(line(CloseLine), this);
    CloseButton->setGeometry(CloseRect);
    CloseButton->setDefault(true);
    for (QPushButton* button : {ExportButton, ClearButton, CloseButton})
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
}

void ProgressWindow::fill() {
    // Whatever goes wrong below, the window says what it knows in words.
    showEmpty(true);
    const bool empty = Source.isEmpty();
    if (!empty) {
        fillTable();
        fillChart();
        fillPractise();
    }
    showEmpty(empty);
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

void ProgressWindow::fillTable() {
    const QList<ProgressRow> rows = Source.progress(Today);
    Table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const ProgressRow& row = rows[r];
        const QString operation = row.operation >= 1 && row.operation <= OperationCount
                                      ? line(OperationLines[row.operation - 1])
                                      : QString::number(row.operation);
        Table->setItem(r, 0, Cell(operation, false));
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

void ProgressWindow::fillChart() {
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

    std::array<QLineSeries*, OperationCount> lines{};
    for (const DayFigures& day : Source.lastDays(Today, ChartDays)) {
        if (day.operation < 1 || day.operation > OperationCount || day.questions <= 0)
            continue;
        QLineSeries*& series = lines[day.operation - 1];
        if (!series) {
            series = new QLineSeries(Chart);
            series->setName(line(OperationLines[day.operation - 1]));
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

void ProgressWindow::fillPractise() {
    const QList<MissedFact> missed = Source.mostMissed(MissedShown);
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
    const QByteArray csv = Source.exportCsv();
    // Written beside the chosen name and put in its place at the end, so a
    // failure leaves no half-written file and an existing one untouched.
    QSaveFile file(*chosen);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit())
        throw SumquillError(QStringLiteral("Cannot write file \"%1\". %2")
                                .arg(QDir::toNativeSeparators(*chosen), file.errorString()));
    StatusLabel->setText(line(SavedLine) + QStringLiteral(": ") + QFileInfo(*chosen).fileName());
    // Said where the keyboard is, without the colon, which would be read out.
    Announce(*this, line(SavedLine) + u' ' + QFileInfo(*chosen).fileName());
    StatusLabel->setToolTip(QDir::toNativeSeparators(*chosen));
}

void ProgressWindow::ClearClick() {
    if (!AskToConfirm(this, line(ConfirmClearLine), line(YesLine), line(NoLine)))
        return;
    StatusLabel->clear();
    try {
        Source.clear();
    } catch (...) {
        fill();
        throw;
    }
    fill();
}

void ShowProgressWindow(QWidget* parent, History& history, const QStringList& lines) {
    ProgressWindow window(parent, history, lines);
    window.exec();
}
