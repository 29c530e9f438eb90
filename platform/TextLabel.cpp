#include "TextLabel.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

TextLabel::TextLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMargin(0);
    setIndent(0);
    // No words yet, no room: otherwise showing the label would size it to an
    // empty line, loading its font to measure nothing.
    resize(0, 0);
}

void TextLabel::setCaption(const QString& caption) {
    const bool wasEmpty = text().isEmpty();
    caption_ = caption;
    // The layout's texts break lines with a lone carriage return.
    QString shown = caption;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    setText(shown);
    fit();
    reportShowing(wasEmpty);
}

void TextLabel::setLink(const QString& address) {
    kind_ = Kind::Link;
    address_ = address;
}

void TextLabel::reportShowing(bool wasEmpty) {
    // An empty label on view is nothing to a screen reader; once it has words
    // it is there to be read (flat review finds only what shows). Qt reports a
    // label showing when the widget is shown, not when its words come or go.
    if (!isVisible() || wasEmpty == text().isEmpty() || kind_ == Kind::Shadow)
        return;
    QAccessibleEvent event(this, wasEmpty ? QAccessible::ObjectShow : QAccessible::ObjectHide);
    QAccessible::updateAccessibility(&event);
}

void TextLabel::setWrapWidth(int width) {
    wrapWidth_ = width;
    setWordWrap(width > 0);
    fit();
}

void TextLabel::setTextColour(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    setPalette(p);
}

QColor TextLabel::textColour() const {
    return palette().color(QPalette::WindowText);
}

void TextLabel::fit() {
    // No words, no room: measuring nothing would still load the label's font,
    // which the first window need not pay for a question not asked yet.
    if (text().isEmpty()) {
        resize(0, 0);
        return;
    }
    if (wrapWidth_ > 0)
        resize(wrapWidth_, heightForWidth(wrapWidth_));
    else
        resize(sizeHint());
}

void TextLabel::mousePressEvent(QMouseEvent* event) {
    emit pressed();
    event->accept();
}

void TextLabel::mouseReleaseEvent(QMouseEvent* event) {
    emit released();
    if (rect().contains(event->position().toPoint()))
        emit clicked();
    event->accept();
}

void TextLabel::keyPressEvent(QKeyEvent* event) {
    // As a button takes them: Enter here opens the link rather than pressing
    // the dialog's default button.
    const bool presses = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                         event->key() == Qt::Key_Enter;
    if (presses && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        (kind_ == Kind::Link || kind_ == Kind::Spot)) {
        activate();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void TextLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, frame);
}
