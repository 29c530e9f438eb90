/*
 * Checks that the main window, the statistics window and the settings and about dialogs, shown on
 * a scaled screen, keep their design geometry in device-independent pixels, render at the scale
 * factor and draw their pictures from sources of that density. main sets QT_SCALE_FACTOR to 2 when
 * it is unset, before the QApplication exists, and every check reads the factor back through
 * ScaleFactor. Each slot runs between init and cleanup: init installs an error-box recorder and
 * seeds a fresh settings store in a new TestEnvironment, and cleanup tears the environment down
 * and fails the slot if any error box was raised. Expected placements are gathered as Place lists
 * and compared in one CheckPlaces call, so a single failure reports every misplaced control at
 * once.
 */
#include "ErrorBox.h"
#include "Fonts.h"
#include "HintTiming.h"
#include "MainWindowWiring.h"
#include "SettingsStore.h"
#include "SettingsTable.h"
#include "TForm1.h"
#include "TForm2.h"
#include "TForm4.h"
#include "TForm6.h"
#include "TestEnvironment.h"
#include "TextLabel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QtTest>
#include <memory>

// Every window on a screen of higher density (QT_SCALE_FACTOR, 2 unless the test
// is started with another): the windows keep the sizes and places they were
// drawn with, in device-independent pixels, are rendered at the density, and
// every picture they show comes from a source of the density, never from a
// small bitmap blown up. (Whether texts fit their rooms at the density is the
// pack-room test's, which CTest also runs at 1.5 and 2.)

namespace {

qreal ScaleFactor() {
    return qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
}

// A control and the rectangle it must have; a rectangle of width 0 checks the
// position only (labels that size themselves).
struct Place {
    QString what;
    // Not owned; it points into the window under test, which outlives the check.
    const QWidget* control;
    QRect expected;
};

// Collects every mismatch before failing, so one run names all misplaced controls, each as "name
// at x,y wxh" with its actual geometry; geometry() is relative to the parent widget, so expected
// rectangles are in the parent's coordinates.
void CheckPlaces(const QList<Place>& places) {
    QStringList wrong;
    for (const Place& place : places) {
        const QRect actual = place.control->geometry();
        // A width of 0 is reserved for position-only checks, so a control that really has zero
        // width cannot be checked in full here.
        const bool right = place.expected.width() == 0
                               ? actual.topLeft() == place.expected.topLeft()
                               : actual == place.expected;
        if (!right)
            wrong << QStringLiteral("%1 at %2,%3 %4x%5")
                         .arg(place.what)
                         .arg(actual.x())
                         .arg(actual.y())
                         .arg(actual.width())
                         .arg(actual.height());
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
}

QRect At(int x, int y) {
    return QRect(x, y, 0, 0);
}

// The window is rendered at the density: its picture has the device pixels of
// its client area times the factor.
void CheckRenderedAtDensity(QWidget& window, QSize client) {
    // The window's size stays in device-independent pixels, unchanged by the factor.
    QCOMPARE(window.size(), client);
    QCOMPARE(window.devicePixelRatioF(), ScaleFactor());
    const QPixmap shot = window.grab();
    QCOMPARE(shot.devicePixelRatio(), ScaleFactor());
    // Example: a 360x165 client at factor 2 must grab as 720x330 device pixels.
    QCOMPARE(shot.size(), client * ScaleFactor());
}

// A picture drawn at SIZE on this screen comes from a source of the density: the
// icon draws at any size (a vector engine lists no sizes) or has one large
// enough, and what it gives differs from its 1x picture blown up.
void CheckIcon(const QString& what, const QIcon& icon, QSize size) {
    QVERIFY2(!icon.isNull(), qPrintable(what));
    const qreal ratio = ScaleFactor();
    // Asks for the picture at the device pixel ratio, so its pixel size is the logical size times
    // the ratio, e.g. 20x20 at 2 gives 40x40.
    const QPixmap sharp = icon.pixmap(size, ratio);
    QVERIFY2(sharp.size() == size * ratio, qPrintable(what));
    int largest = 0;
    for (const QSize& source : icon.availableSizes())
        largest = qMax(largest, source.width());
    // An empty size list means a scalable engine and passes; otherwise the largest source must
    // cover the device width, e.g. a 20 px icon at factor 2 needs a source at least 40 px wide.
    QVERIFY2(icon.availableSizes().isEmpty() || largest >= size.width() * ratio,
             qPrintable(what + QStringLiteral(": sources up to %1 px").arg(largest)));
    // The 1x picture is scaled up to the sharp one's size and both are brought to the same format,
    // so the comparison looks at pixels rather than formats; equality would mean the sharp picture
    // is nothing but the small one enlarged.
    const QImage blownUp = icon.pixmap(size, 1.0)
                               .toImage()
                               .scaled(sharp.size())
                               .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QVERIFY2(sharp.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied) != blownUp,
             qPrintable(what + ": the 1x picture blown up"));
}

// Writes every seeded setting with its default for this program directory, then points the
// language pack at the English file in the data directory and switches off animated buttons and
// sounds.
void SeedSettings(const TestEnvironment& env) {
    const auto store = OpenSettingsStore();
    for (const SettingDefinition& setting : SeededSettings)
        WriteSetting(*store, setting.section, setting.name,
                     DefaultText(setting, env.programDirectory()));
    WriteSetting(*store, InterfaceSection, QStringLiteral("Language Pack"),
                 QStringLiteral(SUMQUILL_DATA_DIR "/english.lng"));
    WriteSetting(*store, InterfaceSection, QStringLiteral("Animated Buttons"),
                 QStringLiteral("No"));
    WriteSetting(*store, InterfaceSection, QStringLiteral("Play Sounds"), QStringLiteral("No"));
}

// Returns the first of buttons 8 to 11 whose text differs from the current question's correct
// answer, or nullptr if every one matches.
QPushButton* WrongAnswer(const TForm1& window) {
    for (int n = 8; n <= 11; ++n)
        if (window.button(n)->text() != window.question().CorrectAnswer)
            return window.button(n);
    return nullptr;
}

} // namespace

class ScaleTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test slot; the recorder goes in before the environment is built, so error
    // boxes raised while seeding are caught too.
    void init() {
        SetErrorBoxRecorderForTesting([this](const QString& text) { errors << text; });
        env = std::make_unique<TestEnvironment>();
        SeedSettings(*env);
    }
    // Runs after each slot; the environment is reset before the recorder is removed, so boxes
    // raised during teardown still land in errors and fail the comparison.
    void cleanup() {
        env.reset();
        SetErrorBoxRecorderForTesting(nullptr);
        QCOMPARE(errors, QStringList());
    }

    void mainWindow() {
        TForm1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        CheckRenderedAtDensity(w, QSize(360, 165));
        CheckPlaces({{"Button1", w.button(1), {10, 10, 100, 26}},
                     {"Button2", w.button(2), {90, 50, 100, 26}},
                     {"Button3", w.button(3), {170, 90, 100, 26}},
                     {"Button4", w.button(4), {250, 130, 100, 26}},
                     {"BitBtn1", w.bitBtn1(), {10, 130, 100, 26}},
                     {"Label7", w.label(7), At(360 - w.label(7)->width(), 0)}});
        CheckIcon("the menu button's picture", w.bitBtn1()->icon(), QSize(20, 20));
        QCOMPARE(w.bitBtn1()->iconSize(), QSize(20, 20));
        // Menu pictures are checked at the style's small icon size for that menu, the size the
        // menu draws them at.
        const int menuIcon =
            w.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, w.popupMenu1());
        for (const QAction* item : w.popupMenu1()->actions())
            CheckIcon(item->text(), item->icon(), QSize(menuIcon, menuIcon));
        CheckIcon("the window's icon", w.windowIcon(), QSize(32, 32));

        // After clicking Button1, Buttons 5 to 7 and Labels 4 and 5 are checked; Label5 sits 2 px
        // right of and below Label4.
        QTest::mouseClick(w.button(1), Qt::LeftButton);
        CheckPlaces({{"Button5", w.button(5), {20, 30, 100, 25}},
                     {"Button6", w.button(6), {20, 70, 100, 25}},
                     {"Button7", w.button(7), {20, 110, 100, 25}},
                     {"Label4", w.label(4), At(130, 30)},
                     {"Label5", w.label(5), At(132, 32)}});
        // Label4's width is fixed, unlike the labels checked by position only.
        QCOMPARE(w.label(4)->width(), 225);

        QTest::mouseClick(w.button(5), Qt::LeftButton);
        // Button5 and then a wrong answer bring up the question controls checked below.
        QTest::mouseClick(WrongAnswer(w), Qt::LeftButton);
        CheckPlaces({{"Button8", w.button(8), {16, 48, 70, 60}},
                     {"Button9", w.button(9), {102, 48, 70, 60}},
                     {"Button10", w.button(10), {188, 48, 70, 60}},
                     {"Button11", w.button(11), {274, 48, 70, 60}},
                     {"Button12", w.button(12), {282, 132, 70, 25}},
                     {"Button13", w.button(13), {16, 128, 70, 25}},
                     {"Label1", w.label(1), At(16, 10)},
                     {"Label6", w.label(6), At(18, 12)},
                     {"Label2", w.label(2), At(180 - w.label(2)->width() / 2, 120)},
                     {"Label3", w.label(3), At(w.label(2)->x() + 2, 122)}});
        // The page changes must not have resized the window or its rendering.
        CheckRenderedAtDensity(w, QSize(360, 165));
    }

    void statisticsWindow() {
        TForm2 statistics;
        statistics.show();
        QVERIFY(QTest::qWaitForWindowExposed(&statistics));
        CheckRenderedAtDensity(statistics, QSize(218, 208));
        // Two columns at x 8 and 152, rows 32 px apart; Label n takes point n-1.
        const QList<QPoint> labels{{8, 8},    {8, 40},   {8, 72},  {152, 8},
                                   {152, 40}, {152, 72}, {8, 104}, {152, 104}};
        QList<Place> places;
        for (int n = 1; n <= 8; ++n)
            places << Place{QStringLiteral("Label%1").arg(n), statistics.label(n),
                            At(labels[n - 1].x(), labels[n - 1].y())};
        places << Place{"BitBtn1", statistics.bitBtn1(), {48, 163, 121, 33}};
        CheckPlaces(places);
        // Checked at the button's own icon size, which the next line pins to 18x18.
        CheckIcon("the OK button's picture", statistics.bitBtn1()->icon(),
                  statistics.bitBtn1()->iconSize());
        QCOMPARE(statistics.bitBtn1()->iconSize(), QSize(18, 18));
    }

    void settingsDialog() {
        TForm1 w;
        const auto store = OpenSettingsStore();
        auto* settings = NewSettingsDialog(w, *store); // destroyed with its parent
        settings->show();
        QVERIFY(QTest::qWaitForWindowExposed(settings));
        CheckRenderedAtDensity(*settings, QSize(313, 328));
        // The radio buttons' rectangles are relative to the panels that hold them, hence their
        // origin at 0,0.
        QList<Place> places{
            {"Edit1", settings->edit(1), {120, 6, 185, 21}},
            {"RadioButton1", settings->radioButton(1), {0, 0, 49, 17}},
            {"RadioButton2", settings->radioButton(2), {48, 0, 49, 17}},
            {"Panel1", settings->radioButton(1)->parentWidget(), {120, 32, 185, 17}},
            {"Edit3", settings->edit(3), {120, 61, 121, 21}},
            {"Button2", settings->button(2), {244, 61, 60, 20}},
            {"Panel2", settings->radioButton(3)->parentWidget(), {120, 88, 185, 17}},
            {"Button9", settings->button(9), {45, 294, 100, 25}},
            {"BitBtn1", settings->bitBtn1(), {150, 294, 75, 25}},
            {"BitBtn2", settings->bitBtn2(), {230, 294, 75, 25}},
            {"Label13", settings->label(13), At(121, 273)},
            {"Label14", settings->label(14), At(122, 275)}};
        // Six rows 23 px apart; the labels' tops sit 4 to 8 px below their rows' tops.
        const QList<int> rowTops{108, 131, 154, 177, 200, 223};
        const QList<int> labelTops{112, 136, 160, 184, 208, 230};
        for (int row = 0; row < 6; ++row) {
            const int top = rowTops[row];
            // Row r holds SpeedButton r+1, Edit r+4, Button r+3 and Label r+5: row 0 places
            // SpeedButton1, Edit4, Button3 at top 108 and Label5 at 8,112.
            places << Place{QStringLiteral("SpeedButton%1").arg(row + 1),
                            settings->speedButton(row + 1),
                            {96, top, 20, 20}}
                   << Place{QStringLiteral("Edit%1").arg(row + 4),
                            settings->edit(row + 4),
                            {120, top, 121, 21}}
                   << Place{QStringLiteral("Button%1").arg(row + 3),
                            settings->button(row + 3),
                            {244, top, 60, 20}}
                   << Place{QStringLiteral("Label%1").arg(row + 5), settings->label(row + 5),
                            At(8, labelTops[row])};
        }
        // Six 17x17 squares in three pairs, the second of each pair 7 px right of and below the
        // first, e.g. Panel3 at 121,249 and Panel4 at 128,256.
        const QList<QPoint> squares{{121, 249}, {128, 256}, {185, 249},
                                    {192, 256}, {249, 249}, {256, 256}};
        for (int i = 0; i < 6; ++i)
            places << Place{QStringLiteral("Panel%1").arg(i + 3), settings->panel(i + 3),
                            QRect(squares[i], QSize(17, 17))};
        // The remaining labels as label number and top, all at x 8.
        const QList<QPair<int, int>> rowLabels{{4, 8}, {1, 32}, {3, 64}, {11, 89}, {12, 256}};
        for (const auto& [number, top] : rowLabels)
            places << Place{QStringLiteral("Label%1").arg(number), settings->label(number),
                            At(8, top)};
        CheckPlaces(places);

        CheckIcon("OK's picture", settings->bitBtn1()->icon(), QSize(18, 18));
        CheckIcon("Cancel's picture", settings->bitBtn2()->icon(), QSize(18, 18));
        for (int n = 1; n <= 6; ++n) {
            // A 16x16 speed-button picture needs a 32 px source at factor 2.
            QCOMPARE(settings->speedButton(n)->iconSize(), QSize(16, 16));
            CheckIcon(QStringLiteral("SpeedButton%1's picture").arg(n),
                      settings->speedButton(n)->icon(), QSize(16, 16));
        }
    }

    void aboutDialog() {
        TForm1 w;
        auto* about = NewAboutDialog(w);
        about->show();
        QVERIFY(QTest::qWaitForWindowExposed(about));
        CheckRenderedAtDensity(*about, QSize(232, 156));
        // Bevel1 is 34x34 around the 32x32 Image1 at the same corner.
        QList<Place> places{{"Bevel1", about->bevel1(), {8, 8, 34, 34}},
                            {"Image1", about->image1(), {8, 8, 32, 32}},
                            {"Image2", about->image2(), {10, 20, 8, 5}},
                            {"BitBtn1", about->bitBtn1(), {130, 123, 90, 25}}};
        const QList<QPoint> labels{{55, 8},   {55, 24}, {55, 40}, {55, 64},
                                   {108, 64}, {55, 80}, {108, 80}};
        for (int n = 1; n <= 7; ++n)
            places << Place{QStringLiteral("Label%1").arg(n), about->label(n),
                            At(labels[n - 1].x(), labels[n - 1].y())};
        CheckPlaces(places);
        CheckIcon("OK's picture", about->bitBtn1()->icon(), QSize(18, 18));
        // The program's icon, drawn for the density when the dialog shows.
        const QPixmap icon = about->image1()->pixmap();
        QCOMPARE(icon.devicePixelRatio(), ScaleFactor());
        // 32x32 logical pixels, e.g. 64x64 device pixels at factor 2.
        QCOMPARE(icon.size(), QSize(32, 32) * ScaleFactor());
    }

private:
    // Rebuilt by init for each slot and reset by cleanup.
    std::unique_ptr<TestEnvironment> env;
    // Texts of error boxes raised during the current slot; cleanup requires it to be empty.
    QStringList errors;
};

int main(int argc, char* argv[]) {
    // Set before the application starts, which is when Qt reads it.
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", "2");
    // Called before the QApplication is constructed.
    SetHintTiming(1, 10000); // the program's style
    QApplication app(argc, argv);
    // Installed once the application exists, before any window is built.
    InstallFontSubstitutions();
    ScaleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_scale.moc"
