#include "Icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <memory>

namespace {

// Draws the program's SVG at whatever size and pixel density is asked for, so
// the icon is as sharp on a 2x screen as the PNGs rendered for the icon theme.
class SvgIconEngine : public QIconEngine {
public:
    explicit SvgIconEngine(std::shared_ptr<QSvgRenderer> renderer)
        : renderer_(std::move(renderer)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.4);
        renderer_->render(painter, QRectF(rect));
        painter->restore();
    }

    // QIcon asks for the size in device pixels and sets the pixel ratio itself.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        {
            QPainter painter(&pixmap);
            paint(&painter, pixmap.rect(), mode, state);
        }
        return pixmap;
    }

    QIconEngine* clone() const override { return new SvgIconEngine(renderer_); }
    QString key() const override { return QStringLiteral("sumquill-svg"); }

private:
    std::shared_ptr<QSvgRenderer> renderer_;
};

} // namespace

QIcon AppIcon() {
    // The same drawing the desktop entry names, compiled in (data/icons/sumquill.svg).
    auto renderer = std::make_shared<QSvgRenderer>(QStringLiteral(":/sumquill/sumquill.svg"));
    if (!renderer->isValid())
        return {};
    return QIcon(new SvgIconEngine(std::move(renderer)));
}
