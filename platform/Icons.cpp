/*
 * Builds each icon from a drawing function on a 16 x 16 canvas. PaintedIconEngine scales that
 * canvas to the requested rectangle and fades it when disabled. ThemedIconEngine looks up a named
 * desktop theme icon on first use and falls back to the painted one. Painted and Themed wrap these
 * engines in a QIcon, which takes ownership of the engine.
 */
#include "Icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>
#include <optional>

namespace {

using Drawing = std::function<void(QPainter&)>;

// An icon drawn on a 16 x 16 canvas by a function, scaled to whatever size and
// pixel density is asked for.
class PaintedIconEngine : public QIconEngine {
public:
    explicit PaintedIconEngine(Drawing draw) : draw_(std::move(draw)) {}

    // Save and restore bracket the translate, scale and opacity, so the caller's painter is left
    // as it was, whatever the drawing itself changes. In a 32 x 24 rect, x scales by 2 and y by
    // 1.5, so the picture stretches rather than keeping its square shape.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / 16.0, rect.height() / 16.0);
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.4);
        draw_(*painter);
        painter->restore();
    }

    // Asked for in device pixels already; QIcon sets the pixel ratio itself.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // Filling with transparency first keeps the canvas corners the drawing does not touch
        // see-through.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // The clone gets a copy of the drawing function, so copies of the icon keep drawing the same
    // picture.
    QIconEngine* clone() const override { return new PaintedIconEngine(draw_); }
    QString key() const override { return QStringLiteral("sumquill-painted"); }

private:
    Drawing draw_;
};

QIcon Painted(Drawing draw) {
    return QIcon(new PaintedIconEngine(std::move(draw)));
}

// The desktop's icon of that name, else our drawing. Looking through the icon
// theme takes a noticeable part of start-up, so it waits until the icon is
// first drawn; most of these icons are not on screen when the program starts.
class ThemedIconEngine : public QIconEngine {
public:
    ThemedIconEngine(QString name, Drawing fallback)
        : name_(std::move(name)), fallback_(std::move(fallback)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // With a ratio of 1.0, the themed icon is asked for exactly the requested number of
        // pixels.
        return icon().pixmap(size, 1.0, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new ThemedIconEngine(name_, fallback_); }
    QString key() const override { return QStringLiteral("sumquill-themed"); }

private:
    // Resolves lazily and caches the result in icon_, so the theme is searched once per engine; a
    // clone starts unresolved and searches again.
    const QIcon& icon() {
        if (!icon_)
            icon_ = QIcon::fromTheme(name_, Painted(fallback_));
        return *icon_;
    }

    QString name_;
    Drawing fallback_;
    std::optional<QIcon> icon_;
};

QIcon Themed(const char* name, Drawing draw) {
    return QIcon(new ThemedIconEngine(QString::fromLatin1(name), std::move(draw)));
}

// Round caps and joins soften the ends and corners of these thin strokes at icon size.
QPen Stroke(const QColor& colour, qreal width) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void DrawCheck(QPainter& p) {
    p.setPen(Stroke(QColor(0x1B, 0x8A, 0x2E), 2.6));
    // A short stroke down to (6.5, 12.5), then a long one up to the top right.
    p.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)}));
}

void DrawCross(QPainter& p) {
    p.setPen(Stroke(QColor(0xC8, 0x1E, 0x1E), 2.6));
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
}

} // namespace

QIcon MenuIcon() {
    return Themed("open-menu", [](QPainter& p) {
        p.setPen(Stroke(QColor(0x30, 0x30, 0x40), 2.0));
        for (qreal y : {4.0, 8.0, 12.0})
            p.drawLine(QPointF(3, y), QPointF(13, y));
    });
}

QIcon SettingsIcon() {
    return Themed("preferences-system", [](QPainter& p) {
        // A cog: eight teeth round a ring.
        p.translate(8, 8);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x55, 0x5F, 0x6B));
        for (int i = 0; i < 8; ++i) {
            p.drawRoundedRect(QRectF(-1.5, -7.5, 3, 4), 0.6, 0.6);
            p.rotate(45);
        }
        QPainterPath ring;
        // Under QPainterPath's default odd-even fill, the inner circle cuts a hole, leaving a ring
        // from radius 2.2 out to 5.2.
        ring.addEllipse(QPointF(0, 0), 5.2, 5.2);
        ring.addEllipse(QPointF(0, 0), 2.2, 2.2);
        p.drawPath(ring);
    });
}

QIcon ProgressIcon() {
    return Themed("office-chart-line", [](QPainter& p) {
        // A rising line over three bars.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x9C, 0xC4, 0xEE));
        p.drawRect(QRectF(2, 10, 3, 4));
        p.drawRect(QRectF(6.5, 7, 3, 7));
        p.drawRect(QRectF(11, 4, 3, 10));
        p.setPen(Stroke(QColor(0x1B, 0x8A, 0x2E), 1.8));
        p.drawPolyline(
            QPolygonF({QPointF(2, 9), QPointF(7, 6), QPointF(9.5, 7.5), QPointF(14, 2)}));
    });
}

QIcon AboutIcon() {
    return Themed("help-about", [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2A, 0x6F, 0xD6));
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(7, 3.5, 2.2, 2.2));
        p.drawRoundedRect(QRectF(7, 7, 2.2, 6), 0.8, 0.8);
    });
}

QIcon PlayIcon() {
    return Themed("audio-volume-high", [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x30, 0x30, 0x40));
        p.drawPolygon(QPolygonF({QPointF(2, 6), QPointF(5, 6), QPointF(9, 2.5), QPointF(9, 13.5),
                                 QPointF(5, 10), QPointF(2, 10)}));
        p.setBrush(Qt::NoBrush);
        p.setPen(Stroke(QColor(0x30, 0x30, 0x40), 1.3));
        // Angles are in sixteenths of a degree: each arc runs from -60 to +60 degrees, an open
        // bracket to the right of the speaker.
        p.drawArc(QRectF(7, 5, 5, 6), -60 * 16, 120 * 16);
        p.drawArc(QRectF(7, 2.5, 8, 11), -60 * 16, 120 * 16);
    });
}

QIcon OkIcon() {
    return Painted(DrawCheck);
}

QIcon CancelIcon() {
    return Painted(DrawCross);
}

namespace {

// A child's head and shoulders, `x` from the left, in `colour`.
void DrawPerson(QPainter& p, qreal x, qreal scale, const QColor& colour) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The figure sits on the canvas bottom: at scale 1 the head spans y 2 to 6 and the body y 7 to
    // 15.
    p.drawEllipse(QRectF(x + 3 * scale, 16 - 14 * scale, 4 * scale, 4 * scale));
    p.drawRoundedRect(QRectF(x + 1 * scale, 16 - 9 * scale, 8 * scale, 8 * scale), 3 * scale,
                      3 * scale);
}

} // namespace

QIcon PlayerIcon() {
    return Themed("user-identity", [](QPainter& p) {
        DrawPerson(p, 3, 1.0, QColor(0x2A, 0x6F, 0xD6));
        // A small question of who: a dot beside the head.
        p.setBrush(QColor(0xE0, 0x8A, 0x00));
        // DrawPerson left the pen off, so this dot is filled without an outline.
        p.drawEllipse(QRectF(12, 2, 3, 3));
    });
}

QIcon ChildrenIcon() {
    return Themed("system-users", [](QPainter& p) {
        DrawPerson(p, 0, 0.85, QColor(0x2A, 0x6F, 0xD6));
        // At scale 0.85 the figures span x 0.85 to 7.65 and 8.35 to 14.15, side by side with a
        // small gap.
        DrawPerson(p, 7.5, 0.85, QColor(0x1B, 0x8A, 0x2E));
    });
}

QIcon PinIcon() {
    return Themed("dialog-password", [](QPainter& p) {
        // A padlock.
        p.setBrush(Qt::NoBrush);
        p.setPen(Stroke(QColor(0x50, 0x50, 0x60), 1.8));
        // The upper half of the ellipse is the shackle, ending at y 6; the two lines carry it down
        // into the body, which starts at 7.5.
        p.drawArc(QRectF(4.5, 1.5, 7, 9), 0, 180 * 16);
        p.drawLine(QPointF(4.5, 6), QPointF(4.5, 8));
        p.drawLine(QPointF(11.5, 6), QPointF(11.5, 8));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE0, 0xA8, 0x20));
        p.drawRoundedRect(QRectF(2.5, 7.5, 11, 7.5), 1.2, 1.2);
        p.setBrush(QColor(0x50, 0x50, 0x60));
        p.drawEllipse(QRectF(7, 9.5, 2, 2));
        p.drawRect(QRectF(7.6, 11, 0.8, 2.5));
    });
}
