// Who is playing in the main window, and the grown-ups' gate over it.
#include "Playing.h"

#include "Accessibility.h"
#include "ChildrenDialog.h"
#include "DiskWriter.h"
#include "Error.h"
#include "ErrorBox.h"
#include "History.h"
#include "PinDialog.h"
#include "TForm1.h"
#include "WhoIsPlaying.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace {

// The gate of the PIN in the settings file, asked in the window's pack as it
// is at that moment.
class WindowGate : public GrownUpGate {
public:
    WindowGate(SettingsStore& store, TForm1& window) : Store(store), Window(window) {}
    bool allows(QWidget* parent) override {
        return GrownUpAllows(parent, Store, Window.languageLines());
    }
    void changePin(QWidget* parent) override {
        PinGate(Store, Window.languageLines()).changePin(parent);
    }

private:
    SettingsStore& Store;
    TForm1& Window;
};

// One pass for one dialog: the grown-up who opened the children dialog with
// the PIN is not asked for it again to remove a child there.
class PassedOnce : public GrownUpGate {
public:
    explicit PassedOnce(GrownUpGate& gate) : Gate(gate) {}
    bool allows(QWidget* parent) override {
        if (!Passed)
            Passed = Gate.allows(parent);
        return Passed;
    }
    void changePin(QWidget* parent) override { Gate.changePin(parent); }

private:
    GrownUpGate& Gate;
    bool Passed = false;
};

// The children as already read, for the chooser, which only lists them.
class ListedChildren : public Children {
public:
    explicit ListedChildren(QList<Child> children) : Listed(std::move(children)) {}
    QList<Child> children() override { return Listed; }
    qint64 addChild(const QString&) override { throw unchanged(); }
    void renameChild(qint64, const QString&) override { throw unchanged(); }
    void removeChild(qint64) override { throw unchanged(); }

private:
    static SumquillError unchanged() {
        return SumquillError(QStringLiteral("The children cannot be changed here"));
    }
    QList<Child> Listed;
};

// How long start-up waits for the first frame before it reads the children
// anyway (a window started minimised is not drawn).
constexpr int LongestWaitForFrameMs = 3000;
// A dialog opened before the children were read is left to close first.
constexpr int ModalRetryMs = 250;

// Runs `call` once, from the event loop, after the window was first drawn.
class AfterFirstFrame : public QObject {
public:
    AfterFirstFrame(QWidget& window, std::function<void()> call)
        : QObject(&window), Call(std::move(call)) {
        QWindow* handle = window.windowHandle();
        if (handle && handle->isExposed()) {
            QTimer::singleShot(0, this, [this] { run(); });
            return;
        }
        if (handle)
            handle->installEventFilter(this);
        QTimer::singleShot(LongestWaitForFrameMs, this, [this] { run(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose) {
            const auto* handle = qobject_cast<QWindow*>(watched);
            if (handle && handle->isExposed())
                QTimer::singleShot(0, this, [this] { run(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void run() {
        if (!Call)
            return;
        std::exchange(Call, nullptr)();
        deleteLater();
    }
    std::function<void()> Call;
};

} // namespace

Playing::Playing(TForm1& window, SettingsStore& store)
    : QObject(&window), Window(window), Gate(std::make_unique<WindowGate>(store, window)) {}

Playing::~Playing() = default;

QString Playing::caption() const {
    return Current ? Caption : WindowCaption(Window);
}

void Playing::setCaption(const QString& caption) {
    Caption = caption;
    SetWindowCaption(Window, TitleWithPlayer(Caption, Current, Window.languageLines()));
}

void Playing::showTitle() {
    setCaption(caption());
}

void Playing::setPlayer(const std::optional<Player>& player) {
    show(player, true);
    emit playerChanged(Current);
}

void Playing::show(const std::optional<Player>& player, bool announce) {
    const QString bare = caption();
    Current = player;
    setCaption(bare);
    if (announce && Current)
        Announce(Window, PlayerAnnouncement(*Current, Window.languageLines()));
}

void Playing::startWith(const QList<Child>& children) {
    // The children dialog, opened while they were read, has seen to it.
    if (Started)
        return;
    // Asked over a dialog opened meanwhile, the choice would hide behind it.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(ModalRetryMs, this, [this, children] { startWith(children); });
        return;
    }
    Started = true;
    emit childrenCounted(int(children.size()));
    ListedChildren listed(children);
    if (ShouldAskWhoIsPlaying(listed))
        ask(children, true);
}

void Playing::chooseFromMenu(Children& source) {
    const QList<Child> children = source.children();
    ask(children, !Current && children.size() >= 2);
}

void Playing::editChildren(Children& source) {
    PassedOnce gate(*Gate);
    if (!gate.allows(&Window))
        return;
    ChildrenDialog dialog(&Window, source, Window.languageLines(), gate);
    dialog.exec();
    if (dialog.changed())
        childrenChanged(source.children());
}

void Playing::childrenChanged(const QList<Child>& children) {
    Started = true;
    emit childrenCounted(int(children.size()));
    if (Current && Current->isGuest())
        return;
    if (Current) {
        for (const Child& child : children)
            if (child.id == Current->child->id) {
                if (child.name != Current->child->name) {
                    show(Player{child}, false);
                    emit playerChanged(Current);
                }
                return;
            }
    }
    // The player was removed, or played as the only child there was.
    if (children.size() >= 2) {
        ask(children, true);
        return;
    }
    if (Current)
        setPlayer(std::nullopt);
}

void Playing::ask(const QList<Child>& children, bool mustChoose) {
    ListedChildren listed(children);
    std::optional<Player> chosen = AskWhoIsPlaying(&Window, listed, Window.languageLines());
    if (!chosen && mustChoose && !children.isEmpty())
        chosen = Player{children.first()};
    if (chosen)
        setPlayer(chosen);
}

Playing* PlayingIn(TForm1& window) {
    return window.findChild<Playing*>(QString(), Qt::FindDirectChildrenOnly);
}

void FindOutWhoPlays(TForm1& window, std::function<QList<Child>()> read) {
    QPointer<TForm1> shown(&window);
    new AfterFirstFrame(window, [shown, read = std::move(read)] {
        RunOnDiskWriter([shown, read] {
            QList<Child> children;
            try {
                children = read();
            } catch (const HistoryNotice& notice) {
                // A fresh file took the place of one that could not be used.
                TellWriteFailure(notice.message());
            } catch (const SumquillError& error) {
                // The child plays as if there were one child; what is wrong
                // with the file is told when the first answer is written.
                qWarning("%s", qPrintable(error.message()));
            }
            OnGuiThread([shown, children] {
                if (!shown)
                    return;
                if (Playing* playing = PlayingIn(*shown))
                    RunGuarded([playing, &children] { playing->startWith(children); });
            });
        });
    });
}
