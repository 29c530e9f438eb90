// Who plays in the main window as the program wires it: the question at start,
// the title, the history kept for the player, the grown-ups' gate in front of
// the settings, and the player kept right when the children change.

#include "GrownUpPin.h"
#include "HistoryModules.h"
#include "PackLines.h"
#include "PinDialog.h"
#include "Playing.h"
#include "SqliteHistory.h"
#include "WhoIsPlaying.h"
#include "WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

const QString Caption = QStringLiteral("Sumquill 1.10");

Child Kid(qint64 id, const QString& name) {
    return Child{id, name, QDateTime()};
}

// The children as given, the one who played last first.
class ListChildren : public Children {
public:
    QList<Child> Kept;
    QList<Child> children() override { return Kept; }
    qint64 addChild(const QString&) override { return 0; }
    void renameChild(qint64, const QString&) override {}
    void removeChild(qint64) override {}
};

// Answers each modal window while it is up, as a child at the keyboard would,
// and notes the class of each one that opened.
class ModalAnswerer : public QObject {
public:
    using Answer = std::function<void(QWidget& modal)>;
    QStringList seen;

    explicit ModalAnswerer(Answer answer) : Reply(std::move(answer)) {
        connect(&Tick, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (modal != Last)
                seen << QString::fromLatin1(modal->metaObject()->className());
            Last = modal;
            Reply(*modal);
        });
        Tick.start(10);
    }

private:
    Answer Reply;
    QTimer Tick;
    QPointer<QWidget> Last;
};

// Presses the chooser's button named `name`, or Escape for an empty name.
ModalAnswerer::Answer Choose(const QString& name) {
    return [name](QWidget& modal) {
        auto* chooser = qobject_cast<WhoIsPlaying*>(&modal);
        if (!chooser)
            return;
        if (name.isEmpty()) {
            QTest::keyClick(chooser, Qt::Key_Escape);
            return;
        }
        for (QPushButton* choice : chooser->choices())
            if (choice->accessibleName() == name)
                QTest::keyClick(choice, Qt::Key_Space);
    };
}

// What the window last had the screen reader say, if anything.
QString Announced(const QWidget& window) {
    for (const QWidget* widget : window.findChildren<QWidget*>())
        if (widget->accessibleName().endsWith(QStringLiteral(" is playing.")))
            return widget->accessibleName();
    return QString();
}

// A main window wired as the program wires it, over a history file and a
// children list of the test's own.
class PlayingFixture : public RecordingFakes {
public:
    PlayingFixture() : history(env.path(QStringLiteral("history.sqlite"))) {
        QSettings file(SettingsFilePath(), QSettings::IniFormat);
        for (const SettingDefinition& setting : SeededSettings)
            file.setValue(SectionOf(setting) + u'/' + NameOf(setting),
                          DefaultText(setting, env.programDirectory()));
        file.setValue(SectionOf(Setting::LanguagePack) + u'/' + NameOf(Setting::LanguagePack),
                      QStringLiteral(SUMQUILL_DATA_DIR "/english.lng"));
        file.setValue(SectionOf(Setting::AnimatedButtons) + u'/' + NameOf(Setting::AnimatedButtons),
                      QStringLiteral("No"));
        file.sync();
        store = OpenSettingsStore();
        window.emplace();
        WireMainWindow(
            *window, *store,
            [this](TForm1& w) { KeepHistoryIn(w, [this]() -> History& { return history; }); },
            [this]() -> Children& { return family; });
        window->show();
    }
    ~PlayingFixture() { window.reset(); }

    TForm1& w() { return *window; }
    Playing& playing() { return *PlayingIn(*window); }
    QAction* choiceEntry() { return w().popupEntry(QStringLiteral("WhoIsPlaying1")); }

    // Starts as the program does with these children, and waits until they are known.
    void start(const QList<Child>& children) {
        QSignalSpy counted(&playing(), &Playing::childrenCounted);
        FindOutWhoPlays(w(), [children] { return children; });
        QTRY_COMPARE(counted.count(), 1);
    }

    // One question of `operation` answered right, then Back.
    void playOneQuestion(int operation) {
        QTest::mouseClick(w().button(operation), Qt::LeftButton);
        QTest::mouseClick(w().button(5), Qt::LeftButton);
        for (int i = 1; i <= 4; ++i)
            if (w().button(7 + i)->text() == w().question().CorrectAnswer)
                QTest::mouseClick(w().button(7 + i), Qt::LeftButton);
        QTest::mouseClick(w().button(13), Qt::LeftButton);
    }

    TestEnvironment env;
    SqliteHistory history;
    ListChildren family;
    std::unique_ptr<SettingsStore> store;
    std::optional<TForm1> window;
};

} // namespace

class PlayingTest : public QObject {
    Q_OBJECT

private slots:
    // With one child or none the program starts as it always did; with two the
    // child is asked, and closing the question leaves the child who played last.
    void startAsksOnlyWithTwoChildren_data() {
        QTest::addColumn<QList<Child>>("children");
        QTest::addColumn<QString>("answer"); // a name, or empty for Escape
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("choiceOffered");
        QTest::addColumn<QString>("said");
        const Child anna = Kid(4, QStringLiteral("Anna"));
        const Child ben = Kid(7, QStringLiteral("Ben"));
        const QString dash = QStringLiteral(" \u2014 ");
        QTest::newRow("no child") << QList<Child>{} << QString() << false << Caption << false
                                  << QString();
        QTest::newRow("one child")
            << QList<Child>{anna} << QString() << false << Caption << true << QString();
        QTest::newRow("two, the second chosen")
            << QList<Child>{anna, ben} << QStringLiteral("Ben") << true << Caption + dash + "Ben"
            << true << QStringLiteral("Ben is playing.");
        QTest::newRow("two, the guest chosen")
            << QList<Child>{anna, ben} << QStringLiteral("Guest") << true
            << Caption + dash + "Guest" << true << QStringLiteral("Guest is playing.");
        QTest::newRow("two, closed without a choice")
            << QList<Child>{anna, ben} << QString() << true << Caption + dash + "Anna" << true
            << QStringLiteral("Anna is playing.");
    }
    void startAsksOnlyWithTwoChildren() {
        QFETCH(QList<Child>, children);
        QFETCH(QString, answer);
        PlayingFixture f;
        ModalAnswerer answerer(Choose(answer));
        QVERIFY(!f.choiceEntry()->isVisible());
        f.start(children);
        QFETCH(bool, asked);
        QCOMPARE(answerer.seen, asked ? QStringList{"WhoIsPlaying"} : QStringList{});
        QTEST(f.w().windowTitle(), "title");
        // The screen reader hears who plays, once there is someone to name.
        QTEST(Announced(f.w()), "said");
        QTEST(f.choiceEntry()->isVisible(), "choiceOffered");
        QCOMPARE(f.choiceEntry()->text(), QStringLiteral("Who is playing?"));
        // The settings dialog is given the caption, not the player.
        QCOMPARE(f.playing().caption(), Caption);
        QVERIFY(f.errors.isEmpty());
    }

    // The recorder keeps each set for the player: the chosen child's under its
    // id, the guest's not at all.
    void historyKeptForThePlayer() {
        PlayingFixture f;
        const qint64 anna = f.history.addChild(QStringLiteral("Anna"));
        const qint64 ben = f.history.addChild(QStringLiteral("Ben"));
        f.playing().setPlayer(Player{});
        f.playOneQuestion(1);
        QVERIFY(f.history.answers(EveryChild, 1).isEmpty());

        f.playing().setPlayer(Player{Kid(ben, QStringLiteral("Ben"))});
        f.playOneQuestion(2);
        QCOMPARE(f.history.answers(ben, 2).size(), 1);
        QVERIFY(f.history.answers(anna, 2).isEmpty());

        f.playing().setPlayer(Player{Kid(anna, QStringLiteral("Anna"))});
        f.playOneQuestion(2);
        QCOMPARE(f.history.answers(anna, 2).size(), 1);
        QCOMPARE(f.history.answers(ben, 2).size(), 1);
        QVERIFY(f.errors.isEmpty());
    }

    // With a PIN set, a wrong one never opens the settings; the right one does.
    void settingsBehindTheGate() {
        PlayingFixture f;
        GrownUpPin(*f.store).setHash(HashPin(QStringLiteral("2468")));
        QString typed = QStringLiteral("1357");
        ModalAnswerer answerer([&typed](QWidget& modal) {
            if (auto* pin = qobject_cast<PinDialog*>(&modal)) {
                if (pin->busy())
                    return;
                if (!pin->message()->text().isEmpty()) {
                    pin->reject();
                    return;
                }
                if (!pin->property("typed").toBool()) {
                    pin->setProperty("typed", true);
                    QTest::keyClicks(pin->pinEdit(), typed);
                    QTest::keyClick(pin->pinEdit(), Qt::Key_Return);
                }
                return;
            }
            modal.close();
        });
        f.w().settings1()->trigger();
        QCOMPARE(answerer.seen, QStringList{"PinDialog"});
        QCOMPARE(GrownUpPin(*f.store).wrongTries(), 1);

        typed = QStringLiteral("2468");
        f.w().settings1()->trigger();
        QCOMPARE(answerer.seen, QStringList({"PinDialog", "PinDialog", "TForm4"}));
        QCOMPARE(GrownUpPin(*f.store).wrongTries(), 0);
        QVERIFY(f.errors.isEmpty());
    }

    // After the children changed, the title and the player stay right.
    void playerFollowsTheChildren_data() {
        QTest::addColumn<QList<Child>>("now");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("title");
        const Child ben = Kid(7, QStringLiteral("Ben"));
        const Child cleo = Kid(9, QStringLiteral("Cleo"));
        const QString dash = QStringLiteral(" \u2014 ");
        QTest::newRow("renamed") << QList<Child>{Kid(4, QStringLiteral("Annie")), ben} << false
                                 << Caption + dash + "Annie";
        QTest::newRow("another added") << QList<Child>{Kid(4, QStringLiteral("Anna")), ben, cleo}
                                       << false << Caption + dash + "Anna";
        QTest::newRow("removed, two left")
            << QList<Child>{ben, cleo} << true << Caption + dash + "Cleo";
        QTest::newRow("removed, one left") << QList<Child>{ben} << false << Caption;
        QTest::newRow("removed, none left") << QList<Child>{} << false << Caption;
    }
    void playerFollowsTheChildren() {
        QFETCH(QList<Child>, now);
        PlayingFixture f;
        f.playing().setPlayer(Player{Kid(4, QStringLiteral("Anna"))});
        ModalAnswerer answerer(Choose(QStringLiteral("Cleo")));
        f.playing().childrenChanged(now);
        QFETCH(bool, asked);
        QCOMPARE(answerer.seen, asked ? QStringList{"WhoIsPlaying"} : QStringList{});
        QTEST(f.w().windowTitle(), "title");
        QCOMPARE(f.choiceEntry()->isVisible(), !now.isEmpty());
    }

    // One child played alone, then a grown-up added a second: no one's sets
    // may go to the wrong child, so the child is asked.
    void secondChildAddedAsksWhoPlays() {
        PlayingFixture f;
        f.start({Kid(4, QStringLiteral("Anna"))});
        ModalAnswerer answerer(Choose(QStringLiteral("Ben")));
        f.playing().childrenChanged(
            {Kid(4, QStringLiteral("Anna")), Kid(7, QStringLiteral("Ben"))});
        QCOMPARE(answerer.seen, QStringList{"WhoIsPlaying"});
        QCOMPARE(f.playing().player()->child->id, 7);
    }
};

QTEST_MAIN(PlayingTest)
#include "test_playing.moc"
