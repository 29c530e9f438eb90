// A colour square of the settings dialog.
#include "ColourSquare.h"

#include "Colours.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

ColourSquare::ColourSquare(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches it, as it does a button; a click leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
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
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        // Dotted inside the edge, over the colour: seen on any colour.
        QPainter painter(this);
        QPen pen(palette().color(QPalette::WindowText), 1, Qt::DotLine);
        painter.setPen(pen);
        painter.drawRect(contentsRect().adjusted(1, 1, -2, -2));
    }
}

void ColourSquare::keyPressEvent(QKeyEvent* event) {
    // Space and Enter choose, as on a button.
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            event->accept();
            emit clicked();
            return;
        }
        break;
    default:
        break;
    }
    QFrame::keyPressEvent(event);
}

void ColourSquare::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    update();
}

void ColourSquare::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    update();
}

void ColourSquare::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void ColourSquare::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    event->accept();
}
