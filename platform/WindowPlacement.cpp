#include "WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// On Wayland Qt draws the title bar itself (the bradient decoration of
// qtwayland), with a maximize button and resizable edges whatever the window's
// flags say, and a click on the button asks the compositor to maximize. The
// compositor then sends the size to fill, which a maximized window must take
// exactly, while Qt holds a fixed window at its size: its next frame is a
// protocol error, and the broken connection ends the program. Qt gives no way
// to refuse the request, but it tells us at once that it made it. So the size
// is let go until the compositor's answer has been taken as asked, and then
// the window is put back to normal, at its own size, at once.
class MaximizeRefusal : public QObject {
public:
    MaximizeRefusal(QWidget& window, QSize size) : QObject(&window), size_(size) {
        window.installEventFilter(this);
        // A compositor that ignores the request (as it may for a fixed window)
        // never answers; the size is held again after a while. Once it has
        // maximized the window, the size waits for the way back.
        giveUp_.setSingleShot(true);
        giveUp_.setInterval(5000);
        connect(&giveUp_, &QTimer::timeout, this, [this] {
            if (!filled_)
                holdSize();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == parent())
            watch(static_cast<QWidget*>(parent())->windowHandle());
        else if (event->type() == QEvent::WindowStateChange && event->spontaneous() &&
                 watched == window_)
            answered();
        return false;
    }

private:
    static constexpr Qt::WindowStates Filling = Qt::WindowMaximized | Qt::WindowFullScreen;

    void watch(QWindow* window) {
        if (!window || window == window_)
            return;
        window_ = window;
        window->installEventFilter(this);
        connect(window, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
            if ((state & Filling) && !letGo_) {
                letGo_ = true;
                window_->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
                giveUp_.start();
            }
        });
    }

    // The compositor's state is being applied. Qt tells us before it has taken
    // the state as its own, when a request to leave it would not be sent: the
    // answer waits for the event loop. A state without maximize that comes
    // before the maximized one (the window made active by the click) is no answer.
    void answered() {
        const bool filling = window_->windowStates() & Filling;
        QMetaObject::invokeMethod(
            this,
            [this, filling] {
                if (filling) {
                    filled_ = true;
                    window_->setWindowStates(Qt::WindowNoState);
                } else if (letGo_ && filled_) {
                    holdSize();
                }
            },
            Qt::QueuedConnection);
    }

    void holdSize() {
        giveUp_.stop();
        letGo_ = false;
        filled_ = false;
        if (window_->windowStates() & Filling)
            window_->setWindowStates(Qt::WindowNoState);
        window_->setMaximumSize(size_);
    }

    QSize size_;
    QWindow* window_ = nullptr;
    QTimer giveUp_;
    bool letGo_ = false;
    bool filled_ = false;
};

} // namespace

void CentreOnScreen(QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

void FixWindowFrame(QWidget& window, QSize clientSize, TitleButtons buttons) {
    Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::MSWindowsFixedSizeDialogHint;
    flags |= window.inherits("QDialog") ? Qt::Dialog : Qt::Window;
    switch (buttons) {
    case TitleButtons::MinimiseAndClose:
        flags |= Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint;
        break;
    case TitleButtons::Close:
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        break;
    case TitleButtons::None:
        break;
    }
    window.setWindowFlags(flags);
    window.setFixedSize(clientSize);
    KeepSizeOnWayland(window);
}

void KeepSizeOnWayland(QWidget& window) {
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        new MaximizeRefusal(window, window.maximumSize());
}

namespace {
// Qt shows "[*][*]" as one "[*]".
const QString ModifiedMark = QStringLiteral("[*]");
const QString EscapedModifiedMark = QStringLiteral("[*][*]");
} // namespace

void SetWindowCaption(QWidget& window, const QString& caption) {
    window.setWindowTitle(QString(caption).replace(ModifiedMark, EscapedModifiedMark));
}

QString WindowCaption(const QWidget& window) {
    return window.windowTitle().replace(EscapedModifiedMark, ModifiedMark);
}
