/*
 * Keeps the hint delay and display time in file statics that two Qt hooks read. A proxy style
 * answers the wake-up delay, and an application-wide event filter shows each widget's hint for the
 * set time. SetHintTiming installs the style; InstallHintDisplayTime needs qApp to exist.
 */
#include "HintTiming.h"

#include <QApplication>
#include <QHelpEvent>
#include <QProxyStyle>
#include <QToolTip>
#include <QWidget>

namespace {

int delay = 700;
int displayTime = 10000;

class HintDelayStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay)
            return delay;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Qt picks a hint's display time from the text's length; this shows every
// hint for the time set instead.
class HintDisplayFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        // A widget without hint text is left to Qt's default handling.
        if (widget->toolTip().isEmpty())
            return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), widget->toolTip(), widget, QRect(), displayTime);
        // Consuming the event stops Qt from showing the hint a second time with its own
        // length-based timeout.
        return true;
    }
};

} // namespace

void SetHintTiming(int delayMs, int displayMs) {
    delay = delayMs;
    displayTime = displayMs;
    // The style reads `delay` on each query, and each call installs a fresh style.
    QApplication::setStyle(new HintDelayStyle);
}

void InstallHintDisplayTime() {
    qApp->installEventFilter(new HintDisplayFilter(qApp));
}

int HintDisplayTime() {
    return displayTime;
}
