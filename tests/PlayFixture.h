#pragma once

// The main window suite's fixture: the shared window fixture, played through
// as a child plays it.

#include "WindowFixture.h"

#include <QPushButton>
#include <QtTest>

// The shared window fixture with the sound settings naming "S1" to "S6", so
// that a recorded path says which one played.
class PlayFixture : public WindowFixture {
public:
    explicit PlayFixture(const QMap<QString, QVariant>& settings = {})
        : WindowFixture(WithSoundNames(settings)) {}

    // Runs every intro tick; returns how many ticks moved something.
    int finishIntro() {
        int moving = 0;
        while (w().timer(1)->isActive()) {
            w().Timer1Timer();
            ++moving;
        }
        return moving - 1;
    }
    void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    void chooseOperation(int n) { click(w().button(n)); }
    void chooseLevel(int n) { click(w().button(4 + n)); }
    // Answer buttons 1 to 4 are Button8 to Button11.
    int rightAnswer() {
        for (int i = 1; i <= 4; ++i)
            if (w().button(7 + i)->text() == w().question().CorrectAnswer)
                return i;
        return 0;
    }
    void answer(bool right) {
        const int correct = rightAnswer();
        click(w().button(7 + (right ? correct : correct % 4 + 1)));
    }
    QPushButton* next() { return w().button(12); }
    QPushButton* back() { return w().button(13); }
    int played(const QString& sound) const { return int(sounds.count(sound)); }

private:
    static QMap<QString, QVariant> WithSoundNames(QMap<QString, QVariant> settings) {
        for (int n = 1; n <= 6; ++n) {
            const QString key = QStringLiteral("Interface/Sound%1").arg(n);
            if (!settings.contains(key))
                settings.insert(key, QStringLiteral("S%1").arg(n));
        }
        return settings;
    }
};
