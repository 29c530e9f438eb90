#include "FigureTables.h"

#include "Fonts.h"
#include "WindowPlacement.h"

#include <QDialog>
#include <QEvent>
#include <QHeaderView>
#include <QTableWidget>
#include <QTimer>
#include <cmath>

namespace {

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

} // namespace

void DressFigureWindow(QDialog& window, QSize clientSize) {
    FixWindowFrame(window, clientSize, TitleButtons::Close);
    QPalette p = window.palette();
    p.setColor(QPalette::Window, ToQColor(FigureLayout::ButtonFace));
    window.setPalette(p);
    window.setAutoFillBackground(true);
    window.setFont(PixelFont(FigureLayout::WindowFont, FigureLayout::FontHeight));
}

QTableWidget* NewTable(QWidget* parent, const QRect& place, const QStringList& heads) {
    auto* table = new QTableWidget(parent);
    table->setGeometry(place);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(FigureLayout::RowHeight);
    table->horizontalHeader()->setDefaultAlignment(
        Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    // The arrows move through the cells; Tab goes on to the next control.
    table->setTabKeyNavigation(false);
    table->installEventFilter(new CurrentCellReader(table));
    if (!heads.isEmpty()) {
        table->setColumnCount(int(heads.size()));
        table->setHorizontalHeaderLabels(heads);
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    }
    return table;
}

QTableWidgetItem* Cell(const QString& text, bool number, const QString& spoken) {
    auto* item = new QTableWidgetItem(text);
    item->setData(Qt::AccessibleTextRole, spoken.isEmpty() ? text : spoken);
    item->setTextAlignment(number ? Qt::AlignRight | Qt::AlignVCenter
                                  : Qt::AlignLeft | Qt::AlignVCenter);
    return item;
}

qint64 DayPosition(QDate day) {
    return QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch();
}

QString ShareText(int right, int questions) {
    if (questions <= 0)
        return QStringLiteral("\u2013");
    return QString::number(qint64(std::nearbyint(100.0 * right / questions))) +
           QStringLiteral(" %");
}
