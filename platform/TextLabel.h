#pragma once

#include <QLabel>

// A label as the layout knows it: it sizes itself to its caption (or, with word
// wrap, keeps its width and grows downwards), shows a carriage return as a line
// break, and reports mouse presses and clicks. A link or spot that takes the
// keyboard is pressed with Space or Enter and shows the focus frame.
class TextLabel : public QLabel {
    Q_OBJECT

public:
    // What the label is to a screen reader.
    enum class Kind {
        Text,   // words to read; with a buddy (setBuddy) it labels that widget
        Shadow, // a copy drawn beneath another label: never read
        Link,   // opens address() when clicked
        Spot,   // a place to click that does something, named by accessibleName()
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
    // A link's address.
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
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fit();
    void reportShowing(bool wasEmpty);

    QString caption_;
    int wrapWidth_ = 0;
    Kind kind_ = Kind::Text;
    QString address_;
};
