#include "Accessibility.h"

#include "TextLabel.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace {

// A press action returns at once and the press follows from the event loop, as
// Qt's own buttons do: a press that opens a modal dialog would otherwise keep
// the screen reader waiting for its answer until the dialog closed.
template <typename Press> void Later(QWidget& widget, Press press) {
    QTimer::singleShot(0, &widget, press);
}

// A TextLabel as its kind says: read text, a link, a spot to press, or nothing
// at all for a shadow copy or an empty caption.
class AccessibleTextLabel : public QAccessibleWidget {
public:
    explicit AccessibleTextLabel(TextLabel* label) : QAccessibleWidget(label) {}

    QAccessible::Role role() const override {
        switch (label()->kind()) {
        case TextLabel::Kind::Link:
            return QAccessible::Link;
        case TextLabel::Kind::Spot:
            return QAccessible::Button;
        case TextLabel::Kind::Text:
        case TextLabel::Kind::Shadow:
            break;
        }
        return QAccessible::StaticText;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (label()->kind() == TextLabel::Kind::Shadow || text(QAccessible::Name).isEmpty())
            state.invisible = true;
        if (label()->kind() == TextLabel::Kind::Link)
            state.linked = true;
        return state;
    }

    QString text(QAccessible::Text t) const override {
        // A value is only its words: a screen reader reads the label that names
        // it (the relation below) before it.
        if (t == QAccessible::Name && label()->accessibleName().isEmpty())
            return label()->text();
        // A link's hint shows its address to the eye; read out, it would spell
        // the address after the link's own words.
        if (t == QAccessible::Description && label()->kind() == TextLabel::Kind::Link)
            return label()->accessibleDescription();
        return QAccessibleWidget::text(t);
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        // QAccessibleWidget finds the labels of this widget; the other way round
        // is the buddy.
        auto found = QAccessibleWidget::relations(match);
        if (match & QAccessible::Labelled)
            if (QAccessibleInterface* buddy =
                    QAccessible::queryAccessibleInterface(label()->buddy()))
                found.append({buddy, QAccessible::Labelled});
        return found;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (pressable())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& action) override {
        if (action == pressAction() && pressable())
            Later(*label(), [label = label()] { label->activate(); });
        else
            QAccessibleWidget::doAction(action);
    }

private:
    TextLabel* label() const { return static_cast<TextLabel*>(widget()); }

    bool pressable() const {
        return label()->kind() == TextLabel::Kind::Link || label()->kind() == TextLabel::Kind::Spot;
    }
};

// A widget that acts as a button.
class AccessiblePressable : public QAccessibleWidget {
public:
    AccessiblePressable(QWidget* widget, Pressable& pressable)
        : QAccessibleWidget(widget, QAccessible::Button), pressable_(pressable) {}

    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action == pressAction())
            Later(*widget(), [&pressable = pressable_] { pressable.press(); });
        else
            QAccessibleWidget::doAction(action);
    }

private:
    Pressable& pressable_;
};

// A decoration: present in the tree, as Qt wants every child, but never shown
// to assistive technology.
class AccessibleDecoration : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
};

// Where announcements are said from: a notification in a status bar. Orca
// speaks a notification as soon as it shows, and one in a status bar without
// the word "notification" before it. Neither is ever on view, so flat review
// does not find them.
class Announcement : public QWidget {
    Q_OBJECT

public:
    explicit Announcement(QWidget* bar) : QWidget(bar) { hide(); }
};

class AnnouncementBar : public QWidget {
    Q_OBJECT

public:
    explicit AnnouncementBar(QWidget* window) : QWidget(window) { hide(); }
    Announcement* const announcement = new Announcement(this);
};

// An entry of a popup menu as Qt describes it, but for its name: the dots that
// say a dialog follows ("Settings...") are for the eye, and a screen reader
// reads them out as "dot dot dot".
class AccessibleMenuEntry : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    AccessibleMenuEntry(QMenu* menu, QAction* action) : menu_(menu), action_(action) {}

    bool isValid() const override { return menu_ && action_; }
    QObject* object() const override { return action_; }
    QWindow* window() const override { return menu_ ? menu_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(menu_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !action_)
            return {};
        QString name = action_->text();
        name.replace(QLatin1String("&&"), QLatin1String("\x01")).remove(u'&');
        name.replace(u'\x01', u'&');
        if (name.endsWith(QLatin1String("...")))
            name.chop(3);
        else if (name.endsWith(QChar(0x2026)))
            name.chop(1);
        return name.trimmed();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect place = menu_->actionGeometry(action_);
        return QRect(menu_->mapToGlobal(place.topLeft()), place.size());
    }

    QAccessible::Role role() const override {
        return action_ && action_->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.invisible = !menu_->isVisible() || !action_->isVisible();
        state.disabled = !action_->isEnabled();
        state.focusable = state.selectable = !action_->isSeparator();
        state.focused = state.selected = menu_->activeAction() == action_;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& action) override {
        if (action != pressAction() || !isValid() || !action_->isEnabled())
            return;
        // The menu closes first; what the entry opens follows from the event loop.
        menu_->hide();
        QTimer::singleShot(0, action_.data(), [entry = action_] {
            if (entry)
                entry->trigger();
        });
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QMenu> menu_;
    QPointer<QAction> action_;
};

// Asked for each class of an object, the most derived first, until one answers.
QAccessibleInterface* Describe(const QString& className, QObject* object) {
    if (auto* action = qobject_cast<QAction*>(object)) {
        auto* menu = qobject_cast<QMenu*>(action->parent());
        if (menu && className == QLatin1String(object->metaObject()->className()))
            return new AccessibleMenuEntry(menu, action);
        return nullptr;
    }
    auto* widget = qobject_cast<QWidget*>(object);
    // Only the object's own class: a base class's name means Qt's own
    // description is wanted.
    if (!widget || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    if (qobject_cast<DecorativeFrame*>(widget))
        return new AccessibleDecoration(widget);
    if (qobject_cast<AnnouncementBar*>(widget))
        return new QAccessibleWidget(widget, QAccessible::StatusBar);
    if (qobject_cast<Announcement*>(widget))
        return new QAccessibleWidget(widget, QAccessible::Notification);
    if (auto* label = qobject_cast<TextLabel*>(widget))
        return new AccessibleTextLabel(label);
    if (auto* pressable = dynamic_cast<Pressable*>(widget))
        return new AccessiblePressable(widget, *pressable);
    // A plain top-level widget is the program's main window: Qt would call
    // it a filler. Only a class made straight from QWidget: a button not yet
    // in its box is no window.
    if (widget->windowType() == Qt::Window &&
        widget->metaObject()->superClass() == &QWidget::staticMetaObject)
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

// What Qt tells the screen reader about a window itself that is better left
// unsaid. A window takes the keyboard itself only while one screen makes way
// for the next, and Orca would say the window each time ("Sumquill 1.10
// frame"): the control that takes the keyboard next is what is worth saying.
// And Qt reports the window active again when a popup menu opens over it, so
// that Orca leaves the menu for the window and the first entry goes unheard;
// a window that really becomes active is reported all the same, from the
// window system's own activation.
bool LeftUnsaid(const QAccessibleEvent& event) {
    const auto* widget = qobject_cast<const QWidget*>(event.object());
    if (!widget || !widget->isWindow() || event.child() >= 0)
        return false;
    if (event.type() == QAccessible::Focus)
        return true;
    return event.type() == QAccessible::StateChanged &&
           static_cast<const QAccessibleStateChangeEvent&>(event).changedStates().active;
}

void PassUpdate(QAccessibleEvent* event) {
    if (LeftUnsaid(*event))
        return;
    // Handed on as Qt does without a handler of its own.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(PassUpdate);
}

// Some styles (Fusion among them) draw the focus frame only once Tab has moved
// the focus. A child who plays with Space, Enter and digits needs it from the
// first key on, whatever the style; one who only uses the mouse is spared it.
class KeyboardFocusShower : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        QWidget* window = static_cast<QWidget*>(watched)->window();
        if (!window->testAttribute(Qt::WA_KeyboardFocusChange)) {
            window->setAttribute(Qt::WA_KeyboardFocusChange);
            if (QWidget* focus = window->focusWidget())
                focus->update();
        }
        return false;
    }
};

} // namespace

void InstallAccessibility() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(Describe);
    QAccessible::installUpdateHandler(PassUpdate);
    auto* shower = new KeyboardFocusShower(qApp);
    shower->setObjectName(QStringLiteral("keyboard focus shower"));
    qApp->installEventFilter(shower);
}

QString ForSpeech(QString text) {
    // Speech reads a hyphen-minus as "dash" ("one dash digit"); the hyphen
    // proper it leaves to the word.
    // A plain scan: a regular expression here would map and compile PCRE on
    // the way to the first window.
    const auto inWord = [](QChar c) {
        return c.isLetterOrNumber() || c.isMark() || c.category() == QChar::Punctuation_Connector;
    };
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == u'-' && inWord(text[i - 1]) && inWord(text[i + 1]))
            text[i] = QChar(0x2010);
    }
    return text;
}

void Announce(QWidget& window, const QString& text) {
    auto* bar = window.findChild<AnnouncementBar*>(QString(), Qt::FindDirectChildrenOnly);
    if (!bar)
        bar = new AnnouncementBar(&window);
    bar->announcement->setAccessibleName(ForSpeech(text));
    QAccessibleEvent event(bar->announcement, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&event);
}

#include "Accessibility.moc"
