// The program's icon in the windows is the drawing the desktop shows: the
// same picture as the icon theme's PNGs, drawn at the screen's density.

#include "Icons.h"

#include <QtTest>

namespace {
QImage Rendered(const QIcon& icon, int size, qreal scale) {
    return icon.pixmap(QSize(size, size), scale).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Largest difference of any channel of any pixel.
int Difference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest =
                std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}
} // namespace

class TestAppIcon : public QObject {
    Q_OBJECT

private slots:
    void matchesThemePngs_data();
    void matchesThemePngs();
    void sharpOnDenseScreens();
};

void TestAppIcon::matchesThemePngs_data() {
    QTest::addColumn<int>("size");
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        QTest::addRow("%d px", size) << size;
}

void TestAppIcon::matchesThemePngs() {
    QFETCH(int, size);
    const QIcon icon = AppIcon();
    QVERIFY(!icon.isNull());
    const QImage png(QStringLiteral(SUMQUILL_ICON_PNG_DIR "/%1.png").arg(size));
    QCOMPARE(png.size(), QSize(size, size));
    const QImage drawn = Rendered(icon, size, 1.0);
    QCOMPARE(drawn.size(), QSize(size, size));
    QVERIFY(Difference(drawn, png.convertToFormat(QImage::Format_ARGB32)) <= 2);
    // A navy tile with rounded corners: not a blank picture.
    QVERIFY(qAlpha(drawn.pixel(0, 0)) < 32);
    const QRgb tile = drawn.pixel(size / 2, size / 2);
    QCOMPARE(qAlpha(tile), 255);
    QVERIFY(qBlue(tile) > 2 * qRed(tile));
}

void TestAppIcon::sharpOnDenseScreens() {
    // At 2x the icon is drawn with twice the pixels, not a 16 px picture blown up.
    const QIcon icon = AppIcon();
    const QPixmap dense = icon.pixmap(QSize(16, 16), 2.0);
    QCOMPARE(dense.devicePixelRatio(), 2.0);
    QCOMPARE(dense.size(), QSize(32, 32));
    QVERIFY(Difference(Rendered(icon, 16, 2.0), Rendered(icon, 32, 1.0)) <= 1);
}

QTEST_MAIN(TestAppIcon)
#include "test_app_icon.moc"
