#include "Accessibility.h"

#include "TextLabel.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

namespace {

// A press action returns at once and the press follows from the event loop, as
// Qt's own buttons do: a press that opens a modal dialog would otherwise keep
// the screen reader waiting for its answer until the dialog closed.
template <typename Press> void Later(QWidget& widget, Press press) {
    QTimer::singleShot(0, &widget, press);
}

// A TextLabel as its kind says: read text, a link, a spot to press, spoken
// feedback, or nothing at all for a shadow copy or an empty caption.
class AccessibleTextLabel : public QAccessibleWidget {
public:
    explicit AccessibleTextLabel(TextLabel* label) : QAccessibleWidget(label) {}

    QAccessible::Role role() const override {
        switch (label()->kind()) {
        case TextLabel::Kind::Link:
            return QAccessible::Link;
        case TextLabel::Kind::Spot:
            return QAccessible::Button;
        case TextLabel::Kind::Feedback:
            // A notification is what a screen reader speaks as soon as it shows
            // (ARIA's "alert" is exposed the same way).
            return QAccessible::Notification;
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
        const TextLabel& l = *label();
        switch (t) {
        case QAccessible::Name:
            if (!l.accessibleName().isEmpty())
                return l.accessibleName();
            // A value is read together with the label that names it: "Percentage: 70 %".
            if (l.kind() == TextLabel::Kind::Text)
                if (const TextLabel* labelledBy = labelOf(l))
                    return labelledBy->text() + u' ' + l.text();
            return l.text();
        case QAccessible::Description:
            if (l.kind() == TextLabel::Kind::Link && l.accessibleDescription().isEmpty())
                return l.address();
            break;
        default:
            break;
        }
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

    // The sibling label whose buddy this label is, if any.
    static const TextLabel* labelOf(const TextLabel& value) {
        const QWidget* parent = value.parentWidget();
        if (!parent)
            return nullptr;
        for (const TextLabel* sibling :
             parent->findChildren<TextLabel*>(Qt::FindDirectChildrenOnly))
            if (sibling->buddy() == &value)
                return sibling;
        return nullptr;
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

// Asked for each class of an object, the most derived first, until one answers.
QAccessibleInterface* Describe(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    // Only the object's own class: a base class's name means Qt's own
    // description is wanted.
    if (!widget || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    if (qobject_cast<DecorativeFrame*>(widget))
        return new AccessibleDecoration(widget);
    if (auto* label = qobject_cast<TextLabel*>(widget))
        return new AccessibleTextLabel(label);
    if (auto* pressable = dynamic_cast<Pressable*>(widget))
        return new AccessiblePressable(widget, *pressable);
    // A plain top-level widget is the program's main window: Qt would call
    // it a filler.
    if (widget->windowType() == Qt::Window && !qobject_cast<QDialog*>(widget) &&
        !qobject_cast<QMainWindow*>(widget))
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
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
    qApp->installEventFilter(new KeyboardFocusShower(qApp));
}
