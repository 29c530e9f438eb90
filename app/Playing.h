#pragma once

#include "Children.h"
#include "GrownUpGate.h"
#include "Player.h"

#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class SettingsStore;
class TForm1;

// Where the main window reads and changes the children. The program's runs
// every call where the history is written (see HistoryChildren()).
using ChildrenSource = std::function<Children&()>;

// Who plays in the main window now, and what follows from it: the title names
// the player after the caption, a screen reader hears who it is, and whatever
// keeps the sets (see KeepHistory) follows playerChanged(). It also holds the
// grown-ups' gate over the window's settings. One lives as a child of each
// wired main window.
class Playing : public QObject {
    Q_OBJECT

public:
    Playing(TForm1& window, SettingsStore& store);
    ~Playing() override;

    // Nothing while no one was chosen: then the only child plays, if there is one.
    const std::optional<Player>& player() const { return Current; }
    void setPlayer(const std::optional<Player>& player);

    // The window's caption as the settings keep it, without the player.
    QString caption() const;
    void setCaption(const QString& caption);
    // The title again, in the window's pack (the guest's word may have changed).
    void showTitle();

    GrownUpGate& gate() { return *Gate; }

    // The children as read once the window is shown: with two or more the
    // child says who plays; with one or none nothing changes.
    void startWith(const QList<Child>& children);
    // The choice from the popup menu.
    void chooseFromMenu(Children& source);
    // The children dialog, behind the grown-ups' gate; the player is kept
    // right after what was changed there.
    void editChildren(Children& source);
    // After the children changed: a renamed player keeps playing under the new
    // name; a removed one is asked for again, or is the only child left.
    void childrenChanged(const QList<Child>& children);

signals:
    void playerChanged(const std::optional<Player>& player);
    // How many children there are, once known and after each change.
    void childrenCounted(int count);

private:
    // Asks who plays; `mustChoose` takes the child who played last when the
    // dialog is closed without a choice, since no one else's sets may be kept.
    void ask(const QList<Child>& children, bool mustChoose);
    void show(const std::optional<Player>& player, bool announce);

    TForm1& Window;
    std::unique_ptr<GrownUpGate> Gate;
    std::optional<Player> Current;
    QString Caption; // while a player is named in the title
    bool Started = false;
};

// The window's Playing, or null when the window was not wired.
Playing* PlayingIn(TForm1& window);

// Once the window has been drawn, reads the children with `read` on the disk
// writer's thread (start-up loads nothing more before the first frame, and the
// GUI thread never waits for the file) and starts the window's Playing with them.
void FindOutWhoPlays(TForm1& window, std::function<QList<Child>()> read);
