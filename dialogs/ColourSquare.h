#pragma once

#include "Accessibility.h"
#include "ColourText.h"

#include <QFrame>

// A colour square: shows its colour inside a raised edge and reports clicks.
// It keeps the colour as stored, so a system colour goes back under its name.
// Screen readers see a button; Tab reaches it and Space or Enter chooses.
class ColourSquare : public QFrame, public Pressable {
    Q_OBJECT

public:
    explicit ColourSquare(QWidget* parent);

    ColourValue colour() const { return colour_; }
    void setColour(ColourValue colour);
    void press() override { emit clicked(); }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    ColourValue colour_ = 0;
};
