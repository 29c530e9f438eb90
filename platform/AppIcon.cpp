#include "Icons.h"

#include <QDirIterator>
#include <QFileInfo>

QIcon AppIcon() {
    // The icon theme's PNGs, rendered from data/icons/sumquill.svg at build time
    // and compiled in. They cover every size the windows draw the icon at (32 px
    // up to 8x), so no SVG renderer is loaded; each loads when first drawn.
    QIcon icon;
    QDirIterator pngs(QStringLiteral(":/sumquill/icon"));
    while (pngs.hasNext()) {
        const QString path = pngs.next();
        const int size = QFileInfo(path).baseName().toInt();
        icon.addFile(path, QSize(size, size));
    }
    return icon;
}
