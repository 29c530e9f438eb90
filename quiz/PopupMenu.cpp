// The main window's popup menu under the menu button, and the link to the
// maker's site.
#include "TForm1.h"

#include "Desktop.h"
#include "ErrorBox.h"
#include "MainWindowLayout.h"
#include "Maker.h"
#include "TextLabel.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>

using namespace MainWindowLayout;

namespace {

// The entry's property that holds what follows its line.
constexpr const char* CaptionSuffix = "captionSuffix";

} // namespace

void TForm1::setPopupEntries(const QList<PopupEntry>& entries) {
    for (const PopupEntry& entry : entries) {
        QAction* action = PopupMenu->addAction(entry.icon, QString());
        action->setObjectName(entry.name);
        action->setData(entry.line);
        action->setProperty(CaptionSuffix, entry.suffix);
        connect(action, &QAction::triggered, this,
                Guarded([this, open = entry.open] { openMenuDialog(open); }));
        PopupEntries << action;
    }
    LabelPopupMenu();
}

QAction* TForm1::popupEntry(const QString& name) const {
    for (QAction* entry : PopupEntries)
        if (entry->objectName() == name)
            return entry;
    return nullptr;
}

void TForm1::LabelPopupMenu() {
    PopupMenu->setAccessibleName(line(PackLine::Menu));
    for (QAction* entry : PopupEntries)
        entry->setText(line(entry->data().toInt()) + entry->property(CaptionSuffix).toString());
}

void TForm1::BitBtn1Click() {
    // A click opens the menu at the mouse; a screen reader's press, with the
    // mouse anywhere, opens it under the button.
    if (MenuButton->rect().contains(MenuButton->mapFromGlobal(QCursor::pos()))) {
        PopupMenu->popup(QCursor::pos());
        return;
    }
    openPopupUnderButton();
}

void TForm1::openPopupUnderButton() {
    // Its first entry chosen, ready for the arrow keys and Enter.
    PopupMenu->popup(MenuButton->mapToGlobal(QPoint(0, MenuButton->height())));
    if (!PopupEntries.isEmpty())
        PopupMenu->setActiveAction(PopupEntries.first());
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // Space and Enter open the menu as they go down, not as a button's click
    // does when the key comes up: a Wayland compositor grants a popup only
    // to the serial of a press (weston dropped the one opened on release).
    if (watched == MenuButton && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const bool opens = key->key() == Qt::Key_Space || key->key() == Qt::Key_Return ||
                           key->key() == Qt::Key_Enter;
        if (opens && !key->isAutoRepeat() &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            RunGuarded([this] { openPopupUnderButton(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::openMenuDialog(const std::function<void()>& open) {
    // The popup does not block: a quick second click on its entry would open a
    // second dialog over the first, and OK in one would undo the other.
    if (MenuDialogOpen)
        return;
    MenuDialogOpen = true;
    const auto closed = qScopeGuard([this] { MenuDialogOpen = false; });
    open();
}

void TForm1::Label7MouseDown() {
    WebLink->setTextColour(ToQColor(LinkPressedColour));
}

void TForm1::Label7MouseUp() {
    WebLink->setTextColour(ToQColor(LinkColour));
}

void TForm1::Label7Click() {
    OpenAddress(Maker::WebAddress());
}
