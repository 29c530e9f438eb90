#include "Icons.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QResource>
#include <map>
#include <memory>

namespace {

// The icon theme's pictures, rendered from data/icons/sumquill.svg at build
// time and compiled in as plain premultiplied ARGB pixels (see render_icon.cpp),
// up to 64 px; the 128 and 256 px ones as PNG, read only when drawn that large.
// They cover every size the windows draw the icon at (32 px up to 8x), so no
// SVG renderer is loaded, and nothing is decoded: the window system takes the
// icon's sizes as the main window is created, and reading them as PNG took a
// tenth of the work before the first window (and a reader that may guess the
// format asks every image plugin installed first, loading them all).
class PixelIconEngine : public QIconEngine {
public:
    using Files = std::map<int, QString>; // by size in pixels

    explicit PixelIconEngine(std::shared_ptr<const Files> files) : files_(std::move(files)) {}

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
            loaded = QPixmap::fromImage(Pixels(file->first, file->second));
        QPixmap result = loaded.size() == size ? loaded
                                               : loaded.scaled(size, Qt::KeepAspectRatio,
                                                               Qt::SmoothTransformation);
        if (mode == QIcon::Disabled)
            return Faded(result);
        return result;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

    // What the window system is given: X11 sends every size listed with each
    // window, before it is shown. Taskbars and window switchers draw the icon
    // at 64 px at most (and take the icon theme's, from the desktop entry, where
    // they can); the 128 and 256 px pictures would add 320 KB to every window's
    // start and a tenth to the time until the main window shows. Asked for a
    // size, the icon still draws from the closest picture of all.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        constexpr int kLargestForWindows = 64;
        QList<QSize> sizes;
        for (const auto& [pixels, path] : *files_)
            if (pixels <= kLargestForWindows)
                sizes << QSize(pixels, pixels);
        return sizes;
    }

    QIconEngine* clone() const override { return new PixelIconEngine(files_); }
    QString key() const override { return QStringLiteral("sumquill-pixels"); }

private:
    // The pixels where the resource holds them; a null image for a file of
    // the wrong length.
    static QImage Pixels(int size, const QString& path) {
        if (path.endsWith(u".png")) {
            const QImage png(path, "png");
            return png.size() == QSize(size, size)
                       ? png.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                       : QImage();
        }
        const QResource resource(path);
        const qint64 bytes = qint64(size) * size * 4;
        if (resource.compressionAlgorithm() != QResource::NoCompression ||
            resource.size() != bytes)
            return {};
        return QImage(resource.data(), size, size, size * 4, QImage::Format_ARGB32_Premultiplied);
    }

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
    // One icon for all the windows, so that each picture is read once. It goes
    // with the application, before the pictures it holds would outlive it.
    static QIcon shared;
    if (!shared.isNull())
        return shared;
    auto files = std::make_shared<PixelIconEngine::Files>();
    QDirIterator pictures(QStringLiteral(":/sumquill/icon"));
    while (pictures.hasNext()) {
        const QString path = pictures.next();
        (*files)[QFileInfo(path).baseName().toInt()] = path;
    }
    const QIcon icon(new PixelIconEngine(std::move(files)));
    if (QCoreApplication::instance()) {
        shared = icon;
        qAddPostRoutine([] { shared = QIcon(); });
    }
    return icon;
}
