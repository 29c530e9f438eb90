#include "ButtonRoom.h"
#include "ErrorBox.h"
#include "Fonts.h"
#include "HintTiming.h"
#include "LanguagePack.h"
#include "MainWindowWiring.h"
#include "PackLines.h"
#include "ProgressWindow.h"
#include "SettingsStore.h"
#include "SettingsTable.h"
#include "ShippedPacks.h"
#include "SqliteHistory.h"
#include "TForm1.h"
#include "TForm4.h"
#include "TForm6.h"
#include "TestEnvironment.h"
#include "TextLabel.h"

#include <QChart>
#include <QChartView>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// Every shipped pack, shown in the real windows with the program's fonts and
// style: each text must fit the room the layout gives it. A window contributes
// a list of rooms (see MainWindowRooms); CheckRooms reports every overflow.

namespace {

QString PackPath(const QString& name) {
    return QStringLiteral(SUMQUILL_DATA_DIR "/") + name;
}

// A text, the rectangle it takes on screen and the rectangle it has there, both
// in the window's coordinates.
struct Room {
    QString what;
    QString text;
    QRect needed;
    QRect available;
};
using Rooms = QList<Room>;

// What a button needs for its caption and picture: its width less the room the
// style leaves for words, plus the words.
int ButtonNeeds(const QPushButton& button) {
    return button.width() - CaptionRoom(button) + CaptionWidth(button);
}

// A button's caption is centred: it needs ButtonNeeds around the middle.
Room ButtonRoom(const QString& what, const QPushButton& button) {
    const QRect box = button.geometry();
    const int needs = ButtonNeeds(button);
    return {what, button.text(),
            QRect(box.x() + (box.width() - needs) / 2, box.y(), needs, box.height()), box};
}

QString Describe(const QRect& r) {
    return QStringLiteral("x %1..%2, y %3..%4 (%5 x %6)")
        .arg(r.left())
        .arg(r.right())
        .arg(r.top())
        .arg(r.bottom())
        .arg(r.width())
        .arg(r.height());
}

void CheckRooms(const Rooms& rooms) {
    QStringList overflows;
    for (const Room& room : rooms)
        if (!room.available.contains(room.needed))
            overflows << QStringLiteral("%1 \"%2\" takes %3, has %4")
                             .arg(room.what, room.text, Describe(room.needed),
                                  Describe(room.available));
    QVERIFY2(overflows.isEmpty(), qPrintable(overflows.join(u'\n')));
}

// A settings file holding every default, the given pack, and menus that appear
// at once without sound.
void SeedSettings(const TestEnvironment& env, const QString& pack) {
    const auto store = OpenSettingsStore();
    for (const SettingDefinition& setting : SeededSettings) {
        QString value = QString::fromLatin1(setting.defaultValue);
        if (setting.kind == DefaultKind::FileBesideProgram)
            value = FileBesideProgram(env.programDirectory(), value);
        WriteSetting(*store, setting.section, setting.name, value);
    }
    WriteSetting(*store, InterfaceSection, QStringLiteral("Language Pack"), pack);
    WriteSetting(*store, InterfaceSection, QStringLiteral("Animated Buttons"),
                 QStringLiteral("No"));
    WriteSetting(*store, InterfaceSection, QStringLiteral("Play Sounds"), QStringLiteral("No"));
}

QPushButton* AnswerButton(const TForm1& window, bool right) {
    for (int n = 8; n <= 11; ++n)
        if ((window.button(n)->text() == window.question().CorrectAnswer) == right)
            return window.button(n);
    return nullptr;
}

// The feedback label is centred on the window, but Back and Next are drawn over
// its ends: what shows of it and its shadow must lie between the two buttons.
Room FeedbackRoom(const TForm1& window) {
    const TextLabel& text = *window.label(2);
    const TextLabel& shadow = *window.label(3);
    const QRect back = window.button(13)->geometry();
    const QRect next = window.button(12)->geometry();
    const QRect band(QPoint(back.right() + 1, text.y()),
                     QPoint(next.left() - 1, text.geometry().bottom()));
    const QRect shown = text.geometry().united(shadow.geometry());
    return {"feedback label", text.text(),
            QRect(QPoint(shown.left(), band.top()), QPoint(shown.right(), band.bottom())), band};
}

// The level description wraps at its width and grows downwards: no word may be
// wider than the label, and the label with its shadow must end inside the window.
Room LevelDescriptionRoom(const TForm1& window) {
    const TextLabel& text = *window.label(4);
    const TextLabel& shadow = *window.label(5);
    const QRect wrapped = text.fontMetrics().boundingRect(QRect(0, 0, text.width(), 0),
                                                          Qt::TextWordWrap, text.text());
    const QRect needed(text.pos(),
                       QPoint(text.x() + wrapped.width() - 1, shadow.geometry().bottom()));
    const QRect available(text.pos(), QPoint(text.geometry().right(), window.height() - 1));
    return {"level description", text.text(), needed, available};
}

// The main window's screens in turn, as a learner reaches them.
Rooms MainWindowRooms(TForm1& window) {
    Rooms rooms;
    for (int n = 1; n <= TForm1::OperationCount; ++n)
        rooms << ButtonRoom(QStringLiteral("Button%1").arg(n), *window.button(n));
    rooms << ButtonRoom("BitBtn1", *window.bitBtn1());

    QTest::mouseClick(window.button(1), Qt::LeftButton);
    for (int n = 5; n <= 7; ++n)
        rooms << ButtonRoom(QStringLiteral("Button%1").arg(n), *window.button(n));
    rooms << LevelDescriptionRoom(window);

    QTest::mouseClick(window.button(5), Qt::LeftButton);
    rooms << ButtonRoom("Button12", *window.button(12))
          << ButtonRoom("Button13", *window.button(13));
    QTest::mouseClick(AnswerButton(window, false), Qt::LeftButton);
    rooms << FeedbackRoom(window);
    QTest::mouseClick(AnswerButton(window, true), Qt::LeftButton);
    rooms << FeedbackRoom(window);
    return rooms;
}

// ---- The settings and about dialogs ----------------------------------------------

// A row label must end before the control it names, with a little air.
constexpr int LabelGap = 2;

Room LabelRoom(const QString& what, const TextLabel& label, int controlLeft) {
    const QRect box = label.geometry();
    return {what, label.caption(), box,
            QRect(box.topLeft(), QPoint(controlLeft - LabelGap - 1, box.bottom()))};
}

// A radio button's words where its style draws them, right of the circle, in the
// dialog's coordinates; the first of a pair must end where the second begins.
Room RadioRoom(const QString& what, const QRadioButton& radio, int roomRight) {
    QStyleOptionButton option;
    option.initFrom(&radio);
    option.text = radio.text();
    const QRect words =
        radio.style()->subElementRect(QStyle::SE_RadioButtonContents, &option, &radio);
    const QPoint origin = radio.mapTo(radio.window(), words.topLeft());
    const QSize needed(radio.fontMetrics().size(Qt::TextShowMnemonic, radio.text()).width(),
                       words.height());
    return {what, radio.text(), QRect(origin, needed),
            QRect(origin, QPoint(roomRight, origin.y() + words.height() - 1))};
}

// Every text of the settings dialog. The sample moves under the colour pair
// picked last, so it must fit with its shadow under the rightmost pair, above
// the buttons.
Rooms SettingsDialogRooms(const TForm4& dialog) {
    Rooms rooms;
    const int boxLeft = dialog.edit(1)->x();
    for (int n : {4, 1, 3, 11})
        rooms << LabelRoom(QStringLiteral("Label%1").arg(n), *dialog.label(n), boxLeft);
    rooms << LabelRoom("Label12", *dialog.label(12), dialog.panel(3)->x());
    for (int n = 5; n <= 10; ++n)
        rooms << LabelRoom(QStringLiteral("Label%1").arg(n), *dialog.label(n),
                           dialog.speedButton(1)->x());
    for (int yes : {1, 3}) {
        const QRadioButton& no = *dialog.radioButton(yes + 1);
        const int noLeft = no.mapTo(&dialog, QPoint(0, 0)).x();
        rooms << RadioRoom(QStringLiteral("RadioButton%1").arg(yes), *dialog.radioButton(yes),
                           noLeft - 1)
              << RadioRoom(QStringLiteral("RadioButton%1").arg(yes + 1), no,
                           noLeft + no.width() - 1);
    }
    for (int n = 2; n <= 9; ++n)
        rooms << ButtonRoom(QStringLiteral("Button%1").arg(n), *dialog.button(n));
    rooms << ButtonRoom("BitBtn1", *dialog.bitBtn1()) << ButtonRoom("BitBtn2", *dialog.bitBtn2());

    const TextLabel& sample = *dialog.label(13);
    const TextLabel& shadow = *dialog.label(14);
    const QPoint rightmost(dialog.panel(7)->x(), sample.y());
    const int shadowRight = rightmost.x() + 2 + shadow.width() - 1;
    rooms << Room{"Label13 under the wrong pair", sample.caption(),
                  QRect(rightmost, QPoint(shadowRight, shadow.geometry().bottom())),
                  QRect(rightmost, QPoint(dialog.width() - 1, dialog.bitBtn1()->y() - 1))};
    return rooms;
}

// ---- The progress window -------------------------------------------------------

// Words in a box that may wrap them at its width: they must fit its height, and
// no single word may be wider than the box.
Room WrappedRoom(const QString& what, const QString& text, const QFont& font, const QRect& box) {
    const QFontMetrics metrics(font);
    const QRect wrapped = metrics.boundingRect(QRect(0, 0, box.width(), 0), Qt::TextWordWrap, text);
    return {what, text, QRect(box.topLeft(), wrapped.size()), box};
}

Room OneLineRoom(const QString& what, const QString& text, const QFont& font, const QRect& box) {
    const QFontMetrics metrics(font);
    return {what, text, QRect(box.topLeft(), QSize(metrics.horizontalAdvance(text), box.height())),
            box};
}

Rooms ProgressWindowRooms(const ProgressWindow& window) {
    Rooms rooms;
    rooms << ButtonRoom("Export", *window.exportButton())
          << ButtonRoom("Clear history", *window.clearButton())
          << ButtonRoom("Close", *window.closeButton());
    const QLabel& heading = *window.practiseHeading();
    rooms << OneLineRoom("practise heading", heading.text(), heading.font(), heading.geometry());
    const QLabel& status = *window.statusLabel();
    rooms << OneLineRoom("status", LineOrBuiltIn({}, PackLine::Progress::Saved) + ": sumquill-history.csv",
                         status.font(), status.geometry());
    // A header holds its words on up to two lines, each a little in from its edges.
    for (const QTableWidget* table : {window.table(), window.practise()}) {
        const QHeaderView& header = *table->horizontalHeader();
        for (int c = 0; c < table->columnCount(); ++c) {
            const QString text = table->horizontalHeaderItem(c)->text();
            const QRect section(header.sectionViewportPosition(c) + 3, 0, header.sectionSize(c) - 6,
                                header.height());
            rooms << WrappedRoom(QStringLiteral("column %1").arg(c), text, header.font(), section);
        }
    }
    // Qt Charts cuts a title that is too wide: it must fit the chart.
    const QChart& chart = *window.chart();
    rooms << OneLineRoom("chart title", chart.title(), chart.titleFont(),
                         QRect(QPoint(0, 0), window.chartView()->size() - QSize(16, 0)));
    return rooms;
}

} // namespace

class TestPackRoom : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        SetHintTiming(1, 10000); // the program's style
        InstallFontSubstitutions();
        // The rooms were drawn for these faces; the set-up installs them.
        QCOMPARE(QFontInfo(PixelFont("MS Sans Serif", 11)).family(),
                 QStringLiteral("Liberation Sans"));
        QCOMPARE(QFontInfo(PixelFont("Tahoma", 11)).family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(QFontInfo(PixelFont("Verdana", 11)).family(), QStringLiteral("DejaVu Sans"));
    }
    void init() {
        errors.clear();
        SetErrorBoxRecorderForTesting([this](const QString& text) { errors << text; });
    }
    void cleanup() { SetErrorBoxRecorderForTesting(nullptr); }

    void mainWindow_data() { PacksData(); }
    void mainWindow() {
        QFETCH(QString, pack);
        TestEnvironment env;
        SeedSettings(env, pack);
        TForm1 window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Measured with the pack's own words, not the built-in ones a bad pack falls back on.
        LanguageLines lines;
        LoadLanguagePack(lines, pack);
        QCOMPARE(window.languageLines(), lines);

        CheckRooms(MainWindowRooms(window));
        QCOMPARE(errors, QStringList());
    }

    void settingsDialog_data() { PacksData(); }
    void settingsDialog() {
        QFETCH(QString, pack);
        TestEnvironment env;
        SeedSettings(env, pack);
        TForm1 window;
        const auto store = OpenSettingsStore();
        const std::unique_ptr<TForm4> settings(NewSettingsDialog(window, *store));
        settings->show();
        QVERIFY(QTest::qWaitForWindowExposed(settings.get()));
        CheckRooms(SettingsDialogRooms(*settings));
        settings->hide();
        const std::unique_ptr<TForm6> about(NewAboutDialog(window));
        // The links' names end before the links.
        CheckRooms({ButtonRoom("about BitBtn1", *about->bitBtn1()),
                    LabelRoom("about Label4", *about->label(4), about->label(5)->x()),
                    LabelRoom("about Label6", *about->label(6), about->label(7)->x())});
        QCOMPARE(errors, QStringList());
    }

    // Measured over a history of one set, and over an empty one for its words.
    void progressWindow_data() { PacksData(); }
    void progressWindow() {
        QFETCH(QString, pack);
        LanguageLines lines;
        LoadLanguagePack(lines, pack);
        QTemporaryDir folder;
        SqliteHistory history(folder.filePath(QStringLiteral("history.sqlite")));
        {
            ProgressWindow empty(nullptr, history, lines);
            empty.show();
            QVERIFY(QTest::qWaitForWindowExposed(&empty));
            const QLabel& words = *empty.emptyLabel();
            CheckRooms({WrappedRoom("empty state", words.text(), words.font(), words.geometry())});
        }
        SolvedQuestion q;
        q.setToken = QStringLiteral("one");
        q.setStarted = q.shown = QDateTime::currentDateTime();
        q.operation = 3;
        q.level = 2;
        q.number = 1;
        q.question = QStringLiteral("12 x 7 = ?");
        q.answer = QStringLiteral("84");
        history.recordQuestion(q);
        ProgressWindow window(nullptr, history, lines);
        window.waitUntilIdle();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CheckRooms(ProgressWindowRooms(window));
        QCOMPARE(errors, QStringList());
    }

private:
    static void PacksData() {
        QTest::addColumn<QString>("pack");
        for (const ShippedPack& pack : ShippedPacks)
            QTest::newRow(pack.fileName) << PackPath(QString::fromLatin1(pack.fileName));
    }

    QStringList errors;
};

QTEST_MAIN(TestPackRoom)
#include "test_pack_room.moc"
