// Renders the program's SVG icon to the PNG sizes of the desktop's icon theme.
//   sumquill_render_icon ICON.svg OUTPUT_FOLDER SIZE...
// writes OUTPUT_FOLDER/SIZE.png for every size, and beside it SIZE.argb: the
// same pixels as the program draws them, premultiplied 32-bit ARGB in this
// machine's byte order, row after row, which the program compiles in and shows
// without decoding anything.

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: sumquill_render_icon ICON.svg OUTPUT_FOLDER SIZE...\n");
        return 2;
    }
    QSvgRenderer renderer(args[1]);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "%s: not a drawable SVG\n", qPrintable(args[1]));
        return 1;
    }
    for (const QString& sizeText : args.mid(3)) {
        bool ok = false;
        const int size = sizeText.toInt(&ok);
        if (!ok || size < 1 || size > 1024) {
            std::fprintf(stderr, "%s: not an icon size\n", qPrintable(sizeText));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(0, 0, size, size));
        }
        const QString path = args[2] + QStringLiteral("/%1.png").arg(size);
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "%s: cannot write\n", qPrintable(path));
            return 1;
        }
        const QString rawPath = args[2] + QStringLiteral("/%1.argb").arg(size);
        QFile raw(rawPath);
        const auto bytes = qint64(image.sizeInBytes());
        if (!raw.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            raw.write(reinterpret_cast<const char*>(image.constBits()), bytes) != bytes ||
            !raw.flush()) {
            std::fprintf(stderr, "%s: cannot write\n", qPrintable(rawPath));
            return 1;
        }
    }
    return 0;
}
