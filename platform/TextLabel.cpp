#include "TextLabel.h"

#include <QAccessible>
#include <QMouseEvent>

TextLabel::TextLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMargin(0);
    setIndent(0);
}

void TextLabel::setCaption(const QString& caption) {
    caption_ = caption;
    // The layout's texts break lines with a lone carriage return.
    QString shown = caption;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    setText(shown);
    fit();
    // Feedback that is already on view appears anew with its new words.
    if (kind_ == Kind::Feedback && isVisible())
        announce();
}

void TextLabel::setLink(const QString& address) {
    kind_ = Kind::Link;
    address_ = address;
}

void TextLabel::announce() {
    // What Qt sends when a widget is shown; the AT-SPI bridge passes it on as
    // "showing", which screen readers speak for a notification. (Qt 6.4's
    // bridge drops QAccessible::Alert, and a name change is spoken only for
    // the focused widget.)
    QAccessibleEvent event(this, QAccessible::ObjectShow);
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
