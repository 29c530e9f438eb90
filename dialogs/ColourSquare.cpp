// A colour square of the settings dialog.
#include "ColourSquare.h"

#include "Colours.h"

#include <QMouseEvent>
#include <QPainter>

ColourSquare::ColourSquare(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setCursor(Qt::PointingHandCursor);
}

void ColourSquare::setColour(ColourValue colour) {
    colour_ = colour;
    update();
}

void ColourSquare::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.fillRect(contentsRect(), ToQColor(colour_, palette()));
    }
    QFrame::paintEvent(event);
}

void ColourSquare::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void ColourSquare::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    event->accept();
}
