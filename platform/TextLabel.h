#pragma once

#include <QLabel>

// A label as the layout knows it: it sizes itself to its caption (or, with word
// wrap, keeps its width and grows downwards), shows a carriage return as a line
// break, and reports mouse presses and clicks.
class TextLabel : public QLabel {
    Q_OBJECT

public:
    explicit TextLabel(QWidget* parent);

    // The caption exactly as given, carriage returns included.
    const QString& caption() const { return caption_; }
    void setCaption(const QString& caption);

    // Word wrap at a fixed width; the height follows the text.
    void setWrapWidth(int width);

    void setTextColour(const QColor& colour);
    QColor textColour() const;

signals:
    void pressed();
    void released();
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void fit();

    QString caption_;
    int wrapWidth_ = 0;
};
