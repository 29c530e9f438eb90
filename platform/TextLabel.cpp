#include "TextLabel.h"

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
