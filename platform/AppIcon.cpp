#include "Icons.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <map>
#include <memory>

namespace {

// The icon theme's PNGs, rendered from data/icons/sumquill.svg at build time
// and compiled in. They cover every size the windows draw the icon at (32 px
// up to 8x), so no SVG renderer is loaded. Each is read when first drawn, and
// read as PNG: QIcon's own loader asks every image plugin installed to look at
// the file first, which loads them all (Qt Svg among them).
class PngIconEngine : public QIconEngine {
public:
    using Files = std::map<int, QString>; // by size in pixels

    explicit PngIconEngine(std::shared_ptr<const Files> files) : files_(std::move(files)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size() * painter->device()->devicePixelRatio(),
                                         mode, state));
    }

    // Asked for in device pixels; QIcon sets the pixel ratio itself.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        const int wanted = std::max(size.width(), size.height());
        if (files_->empty() || wanted <= 0)
            return {};
        // The smallest picture at least as large, else the largest there is.
        auto file = files_->lower_bound(wanted);
        if (file == files_->end())
            file = std::prev(file);
        QPixmap& loaded = loaded_[file->first];
        if (loaded.isNull())
            loaded.load(file->second, "PNG");
        QPixmap result = loaded.size() == size ? loaded
                                               : loaded.scaled(size, Qt::KeepAspectRatio,
                                                               Qt::SmoothTransformation);
        if (mode == QIcon::Disabled)
            return Faded(result);
        return result;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const auto& [pixels, path] : *files_)
            sizes << QSize(pixels, pixels);
        return sizes;
    }

    QIconEngine* clone() const override { return new PngIconEngine(files_); }
    QString key() const override { return QStringLiteral("sumquill-png"); }

private:
    static QPixmap Faded(const QPixmap& pixmap) {
        QPixmap faded(pixmap.size());
        faded.fill(Qt::transparent);
        QPainter painter(&faded);
        painter.setOpacity(0.4);
        painter.drawPixmap(0, 0, pixmap);
        return faded;
    }

    std::shared_ptr<const Files> files_;
    std::map<int, QPixmap> loaded_;
};

} // namespace

QIcon AppIcon() {
    auto files = std::make_shared<PngIconEngine::Files>();
    QDirIterator pngs(QStringLiteral(":/sumquill/icon"));
    while (pngs.hasNext()) {
        const QString path = pngs.next();
        (*files)[QFileInfo(path).baseName().toInt()] = path;
    }
    return QIcon(new PngIconEngine(std::move(files)));
}
