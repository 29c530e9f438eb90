#pragma once

#include "LanguagePack.h"
#include "Player.h"

#include <QDialog>
#include <QList>
#include <optional>

class Children;
class QLabel;
class QPushButton;
class QScrollArea;

// "Who is playing?": a big button for each child, the one who played last
// first, then the guest. The arrow keys move between them, Enter or Space
// chooses, Escape leaves the choice as it was. Each button is named by the
// child's name alone, so a screen reader says just that.
class WhoIsPlaying : public QDialog {
    Q_OBJECT

public:
    WhoIsPlaying(QWidget* parent, Children& children, const LanguageLines& lines);

    // The children's buttons in their order, then the guest's.
    const QList<QPushButton*>& choices() const { return Choices; }
    // Set once a button has been chosen.
    const std::optional<Player>& chosen() const { return Chosen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void FormCreate();
    void addChoice(const QString& text, const Player& player);
    void placeChoices();
    void choose(const Player& player);
    void moveFocus(int step);
    QString line(int n) const;

    Children& Source;
    const LanguageLines Lines;
    QLabel* Question = nullptr;
    QScrollArea* Scroller = nullptr;
    QWidget* ChoiceArea = nullptr;
    QList<QPushButton*> Choices;
    std::optional<Player> Chosen;
};

// Whether the program asks who is playing: only with two children or more.
bool ShouldAskWhoIsPlaying(Children& children);

// Shows the chooser modally; the player chosen, or nothing when it was closed
// without a choice.
std::optional<Player> AskWhoIsPlaying(QWidget* parent, Children& children,
                                      const LanguageLines& lines);
