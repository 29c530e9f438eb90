#pragma once

#include <QLabel>

// A label as the layout knows it: it sizes itself to its caption (or, with word
// wrap, keeps its width and grows downwards), shows a carriage return as a line
// break, and reports mouse presses and clicks.
class TextLabel : public QLabel {
    Q_OBJECT

public:
    // What the label is to a screen reader.
    enum class Kind {
        Text,     // words to read; with a buddy (setBuddy) it labels that widget
        Shadow,   // a copy drawn beneath another label: never read
        Link,     // opens address() when clicked
        Spot,     // a place to click that does something, named by accessibleName()
        Feedback, // said as soon as it appears or its words change, wherever the focus is
    };

    explicit TextLabel(QWidget* parent);

    // The caption exactly as given, carriage returns included.
    const QString& caption() const { return caption_; }
    void setCaption(const QString& caption);

    // Word wrap at a fixed width; the height follows the text.
    void setWrapWidth(int width);

    void setTextColour(const QColor& colour);
    QColor textColour() const;

    Kind kind() const { return kind_; }
    void setKind(Kind kind) { kind_ = kind; }
    // A link's address, as assistive technology describes it.
    const QString& address() const { return address_; }
    void setLink(const QString& address);

    // A click without the mouse (a screen reader's press action).
    void activate() { emit clicked(); }

signals:
    void pressed();
    void released();
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void fit();
    void announce();

    QString caption_;
    int wrapWidth_ = 0;
    Kind kind_ = Kind::Text;
    QString address_;
};
