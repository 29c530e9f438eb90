// Who is playing and the children dialog, over a children store kept in memory,
// with the grown-ups' gate and the confirmation faked; and the title and the
// words that name the player.

#include "ChildrenDialog.h"
#include "Error.h"
#include "ErrorBox.h"
#include "GrownUpGate.h"
#include "PackLines.h"
#include "Pickers.h"
#include "Player.h"
#include "Product.h"
#include "WhoIsPlaying.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

namespace {

// Loads the English pack from the data folder into a fresh set of lines on each call.
LanguageLines EnglishPack() {
    LanguageLines lines;
    LoadLanguagePack(lines, QStringLiteral(SUMQUILL_DATA_DIR "/english.lng"));
    return lines;
}

// Gives the expected text for a pack line the way the code under test would look it up, so
// comparisons follow the pack instead of fixed wording.
QString English(int line) {
    return LineOrBuiltIn(EnglishPack(), line);
}

// The children as the history keeps them: the one who played last first, those
// who have not played yet last.
class FakeChildren : public Children {
public:
    // Children in the order they were added, with ascending ids.
    QList<Child> Kept;
    std::optional<QString> Refusal; // what the store says to the next add or rename
    // Grows by one per child added and is never reused after a removal.
    qint64 NextId = 1;

    // A negative daysAgo leaves lastPlayed invalid, meaning the child has never played.
    void add(const QString& name, int daysAgo) {
        Kept.append({NextId++, name,
                     daysAgo < 0 ? QDateTime() : QDateTime::currentDateTime().addDays(-daysAgo)});
    }
    QList<Child> children() override {
        QList<Child> sorted = Kept;
        // Valid dates sort before invalid ones and later before earlier; two invalid dates compare
        // equal, so the stable sort keeps never-played children in the order added. The init
        // family, added as Anna (3 days), Ben & Jo (0), Мирослава (10), comes out Ben & Jo, Anna,
        // Мирослава.
        std::stable_sort(sorted.begin(), sorted.end(), [](const Child& a, const Child& b) {
            return a.lastPlayed.isValid() &&
                   (!b.lastPlayed.isValid() || a.lastPlayed > b.lastPlayed);
        });
        return sorted;
    }
    qint64 addChild(const QString& name) override {
        // Checked before adding, so a refused add leaves Kept unchanged.
        refuseWhenAsked();
        add(name, -1);
        // The id the child just added received.
        return NextId - 1;
    }
    void renameChild(qint64 id, const QString& name) override {
        // A refused rename throws before the name changes.
        refuseWhenAsked();
        find(id).name = name;
    }
    // Removal is never refused.
    void removeChild(qint64 id) override {
        Kept.removeIf([id](const Child& child) { return child.id == id; });
    }
    // Names in children() order, the order the dialog's list is compared against.
    QStringList names() {
        QStringList names;
        for (const Child& child : children())
            names << child.name;
        return names;
    }

private:
    void refuseWhenAsked() {
        if (Refusal)
            throw SumquillError(*std::exchange(Refusal, std::nullopt));
    }
    Child& find(qint64 id) {
        // Returns a reference into Kept, so a rename changes the stored child.
        return *std::find_if(Kept.begin(), Kept.end(), [id](const Child& c) { return c.id == id; });
    }
};

// Open decides the gate's answer and Asked counts calls, letting tests prove whether the gate was
// consulted.
class FakeGate : public GrownUpGate {
public:
    bool Open = true;
    int Asked = 0;
    bool allows(QWidget*) override {
        ++Asked;
        return Open;
    }
    void changePin(QWidget*) override {}
};

QStringList Texts(const QList<QPushButton*>& buttons) {
    QStringList texts;
    // Accessible names are compared because button text doubles each "&".
    for (const QPushButton* button : buttons)
        texts << button->accessibleName();
    return texts;
}

QStringList ListTexts(const QListWidget& list) {
    QStringList texts;
    for (int row = 0; row < list.count(); ++row)
        texts << list.item(row)->text();
    return texts;
}

// A name of `count` copies of one character.
QString Repeated(const QString& character, int count) {
    return character.repeated(count);
}

} // namespace

class TestProfiles : public QObject {
    Q_OBJECT

    FakeChildren Family;
    FakeGate Gate;
    // Texts of error boxes raised during a test; cleanup fails the test if any appeared.
    QStringList ErrorBoxes;
    // Each confirmation question asked, answered with ConfirmAnswer.
    QStringList Questions;
    bool ConfirmAnswer = true;

private slots:
    void init() {
        // Runs before every test function and data row, so each starts from the same three
        // children, an open gate and a yes answer.
        Family = FakeChildren();
        Family.add(QStringLiteral("Anna"), 3);
        Family.add(QStringLiteral("Ben & Jo"), 0);
        Family.add(QStringLiteral("Мирослава"), 10);
        Gate = FakeGate();
        ErrorBoxes.clear();
        Questions.clear();
        ConfirmAnswer = true;
        // Error boxes and confirmations are captured here instead of being shown.
        SetErrorBoxRecorderForTesting([this](const QString& text) { ErrorBoxes << text; });
        SetConfirmationForTesting([this](const QString& question) {
            Questions << question;
            return ConfirmAnswer;
        });
    }
    void cleanup() {
        QVERIFY2(ErrorBoxes.isEmpty(), qPrintable(ErrorBoxes.join(u'\n')));
        // The hooks capture this, so they are cleared once the test ends.
        SetErrorBoxRecorderForTesting(nullptr);
        SetConfirmationForTesting(nullptr);
    }

    // ---- Who is playing ------------------------------------------------------

    void askedOnlyWithTwoChildrenOrMore() {
        FakeChildren family;
        // No question with no children, nor with one; two are enough even if one has never played.
        QVERIFY(!ShouldAskWhoIsPlaying(family));
        family.add(QStringLiteral("Anna"), 1);
        QVERIFY(!ShouldAskWhoIsPlaying(family));
        family.add(QStringLiteral("Ben"), -1);
        QVERIFY(ShouldAskWhoIsPlaying(family));
    }

    void choicesLastPlayedFirstThenGuest() {
        WhoIsPlaying dialog(nullptr, Family, EnglishPack());
        // The guest comes after every child, whatever the dates.
        QCOMPARE(Texts(dialog.choices()), QStringList({"Ben & Jo", "Anna", "Мирослава",
                                                       English(PackLine::Profiles::Guest)}));
        // A name's "&" is shown, not taken for an accelerator.
        QCOMPARE(dialog.choices()[0]->text(), QStringLiteral("Ben && Jo"));
        // The window title comes from the pack, too.
        QCOMPARE(dialog.windowTitle(), English(PackLine::Profiles::WhoPlays));
        // The guest button carries an accessible description besides its name.
        QVERIFY(!dialog.choices().constLast()->accessibleDescription().isEmpty());
    }

    void chosenFromTheKeyboard_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("chosen"); // empty: the guest
        QTest::newRow("enter") << QList<int>{Qt::Key_Return} << QStringLiteral("Ben & Jo");
        QTest::newRow("space") << QList<int>{Qt::Key_Space} << QStringLiteral("Ben & Jo");
        // From the first choice, Ben & Jo, two steps down pass Anna and reach Мирослава.
        QTest::newRow("down twice") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}
                                    << QStringLiteral("Мирослава");
        // Up from the first choice wraps to the last one, the guest.
        QTest::newRow("up wraps to the guest")
            << QList<int>{Qt::Key_Up, Qt::Key_Return} << QString();
        // Tab moves focus to the next choice and Space presses it.
        QTest::newRow("tab") << QList<int>{Qt::Key_Tab, Qt::Key_Space} << QStringLiteral("Anna");
    }
    void chosenFromTheKeyboard() {
        QFETCH(QList<int>, keys);
        QFETCH(QString, chosen);
        WhoIsPlaying dialog(nullptr, Family, EnglishPack());
        dialog.show();
        // Keys go to the focus widget, so the window must be active first.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        for (int key : keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QVERIFY(dialog.chosen());
        QCOMPARE(dialog.chosen()->isGuest(), chosen.isEmpty());
        if (!chosen.isEmpty())
            QCOMPARE(dialog.chosen()->child->name, chosen);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void escapeChoosesNoOne() {
        WhoIsPlaying dialog(nullptr, Family, EnglishPack());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // Escape closes with no player chosen.
        QVERIFY(!dialog.chosen());
    }

    void titleAndSpeechNameThePlayer() {
        const LanguageLines english = EnglishPack();
        // The second child in history order is Anna.
        const Player anna{Family.children()[1]};
        QCOMPARE(TitleWithPlayer(QStringLiteral("Sumquill 1.10"), anna, english),
                 QStringLiteral("Sumquill 1.10 \u2014 Anna"));
        // A default Player is the guest, while nullopt below means nobody, leaving the title
        // unchanged.
        QCOMPARE(TitleWithPlayer(QStringLiteral("Sumquill 1.10"), Player{}, english),
                 QStringLiteral("Sumquill 1.10 \u2014 Guest"));
        QCOMPARE(TitleWithPlayer(QStringLiteral("Sumquill 1.10"), std::nullopt, english),
                 QStringLiteral("Sumquill 1.10"));
        QCOMPARE(PlayerAnnouncement(anna, english), QStringLiteral("Anna is playing."));
        // A pack without the new lines gets the built-in English ones.
        QCOMPARE(PlayerName(Player{}, english.mid(0, PackLine::Profiles::First)),
                 QStringLiteral("Guest"));
    }

    // ---- The children dialog -------------------------------------------------

    void addingNames_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept"); // empty when refused
        QTest::addColumn<QString>("message");
        // The limit of 40 fills the message's placeholder.
        const QString tooLong = English(PackLine::Profiles::NameTooLong).arg(40);
        // Leading and trailing blanks go, and the tab and spaces between the words become one
        // space.
        QTest::newRow("greek, blanks dropped")
            << QStringLiteral("  Ζωή \t Μαρία ") << QStringLiteral("Ζωή Μαρία") << QString();
        QTest::newRow("arabic") << QStringLiteral("مريم") << QStringLiteral("مريم") << QString();
        QTest::newRow("chinese") << QStringLiteral("王小明") << QStringLiteral("王小明")
                                 << QString();
        QTest::newRow("georgian, 40")
            << Repeated(QStringLiteral("ა"), 40) << Repeated(QStringLiteral("ა"), 40) << QString();
        // Characters, not UTF-16 units: forty emoji are forty.
        QTest::newRow("astral, 40") << Repeated(QStringLiteral("\U0001F98A"), 40)
                                    << Repeated(QStringLiteral("\U0001F98A"), 40) << QString();
        // One character past the limit is refused.
        QTest::newRow("41") << Repeated(QStringLiteral("ა"), 41) << QString() << tooLong;
        // Forty "e" plus combining accents are eighty code points, composed to forty "é" before
        // counting, so the name fits and is kept composed.
        QTest::newRow("composed before counting")
            << Repeated(QStringLiteral("e\u0301"), 40) << Repeated(QStringLiteral("\u00e9"), 40)
            << QString();
        // A name of blanks only is empty once trimmed.
        QTest::newRow("empty") << QStringLiteral("   ") << QString()
                               << English(PackLine::Profiles::NameMissing);
        // Clashes ignore case, and the message names the existing spelling "Anna".
        QTest::newRow("taken, other case") << QStringLiteral("ANNA") << QString()
                                           << English(PackLine::Profiles::NameTaken).arg("Anna");
    }
    void addingNames() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QString, message);
        ChildrenDialog dialog(nullptr, Family, EnglishPack(), Gate);
        dialog.show();
        // Typed through the input method, as names in most scripts are.
        QInputMethodEvent typing;
        typing.setCommitString(typed);
        // The commit string reaches the line edit as if an input method had typed it.
        QApplication::sendEvent(dialog.nameEdit(), &typing);
        QTest::keyClick(dialog.nameEdit(), Qt::Key_Return); // Enter adds
        QCOMPARE(dialog.message()->text(), message);
        // changed() becomes true only when a child was added.
        QCOMPARE(dialog.changed(), !kept.isEmpty());
        if (kept.isEmpty()) {
            QCOMPARE(Family.Kept.size(), 3);
            QCOMPARE(dialog.nameEdit()->text(), typed); // left to be corrected
            return;
        }
        // The new child is appended last to the store.
        QCOMPARE(Family.Kept.constLast().name, kept);
        // Having never played, the new child sorts last in the list too.
        QCOMPARE(ListTexts(*dialog.list()), Family.names());
        // The new child becomes the selected row.
        QCOMPARE(dialog.list()->currentItem()->text(), kept);
    }

    void theStoresRefusalIsShown() {
        Family.Refusal = QStringLiteral("That name cannot be kept");
        ChildrenDialog dialog(nullptr, Family, EnglishPack(), Gate);
        QTest::keyClicks(dialog.nameEdit(), QStringLiteral("Carla"));
        // Called directly, with the name typed key by key above.
        dialog.AddClick();
        // The store's own message is shown word for word, and nothing counts as changed.
        QCOMPARE(dialog.message()->text(), QStringLiteral("That name cannot be kept"));
        QVERIFY(!dialog.changed());
    }

    void renaming() {
        ChildrenDialog dialog(nullptr, Family, EnglishPack(), Gate);
        QSignalSpy changes(&dialog, &ChildrenDialog::childrenChanged);
        // Renaming with no child selected asks for one.
        dialog.RenameClick();
        QCOMPARE(dialog.message()->text(), English(PackLine::Profiles::ChooseChild));
        dialog.list()->setCurrentRow(1); // Anna
        // Choosing a row copies that child's name into the edit.
        QCOMPARE(dialog.nameEdit()->text(), QStringLiteral("Anna"));
        dialog.nameEdit()->setText(QStringLiteral("Мирослава"));
        dialog.RenameClick();
        // Another child's name is refused.
        QCOMPARE(dialog.message()->text(), English(PackLine::Profiles::NameTaken).arg("Мирослава"));
        // Her own name in another case is no clash.
        dialog.nameEdit()->setText(QStringLiteral("Anne-Marie"));
        // The rename succeeds, and Anna keeps her place because her play date is unchanged.
        dialog.RenameClick();
        QCOMPARE(Family.names(), QStringList({"Ben & Jo", "Anne-Marie", "Мирослава"}));
        QCOMPARE(ListTexts(*dialog.list()), Family.names());
        QCOMPARE(dialog.list()->currentItem()->text(), QStringLiteral("Anne-Marie"));
        dialog.nameEdit()->setText(QStringLiteral("ANNE-MARIE"));
        dialog.RenameClick();
        // A change only in case of her own name is accepted.
        QCOMPARE(Family.names()[1], QStringLiteral("ANNE-MARIE"));
        // Only the two successful renames emitted the signal.
        QCOMPARE(changes.size(), 2);
    }

    void removing_data() {
        QTest::addColumn<bool>("gateOpen");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<bool>("removed");
        QTest::newRow("no PIN") << false << true << false;
        QTest::newRow("not confirmed") << true << false << false;
        QTest::newRow("confirmed") << true << true << true;
    }
    void removing() {
        QFETCH(bool, gateOpen);
        QFETCH(bool, confirmed);
        QFETCH(bool, removed);
        Gate.Open = gateOpen;
        ConfirmAnswer = confirmed;
        ChildrenDialog dialog(nullptr, Family, EnglishPack(), Gate);
        // With no child selected, the dialog asks for one and never consults the gate.
        dialog.RemoveClick();
        QCOMPARE(dialog.message()->text(), English(PackLine::Profiles::ChooseChild));
        QCOMPARE(Gate.Asked, 0);
        // Row 2 is Мирослава.
        dialog.list()->setCurrentRow(2);
        QTest::mouseClick(dialog.removeButton(), Qt::LeftButton);
        QCOMPARE(Gate.Asked, 1);
        // The gate comes first: a child never gets as far as the question.
        QCOMPARE(Questions,
                 gateOpen ? QStringList{English(PackLine::Profiles::ConfirmRemove).arg("Мирослава")}
                          : QStringList());
        if (gateOpen)
            QVERIFY(Questions[0].count(QStringLiteral("Мирослава")) == 2 &&
                    Questions[0].contains(QStringLiteral("history")));
        // The child goes only when the gate opens and the question is answered yes.
        QCOMPARE(Family.names().contains(QStringLiteral("Мирослава")), !removed);
        QCOMPARE(dialog.changed(), removed);
        QCOMPARE(ListTexts(*dialog.list()), Family.names());
    }

    // A school's administrator took removing away: the button is off, saying
    // why, and no click gets past it to the gate.
    void removingLockedBySchool() {
        // The temporary folder is the only system folder, holding just the lock.
        QTemporaryDir system;
        QFile locks(system.filePath(QStringLiteral(SUMQUILL_SETTINGS_FILE)));
        QFileInfo(locks).dir().mkpath(QStringLiteral("."));
        QVERIFY(locks.open(QIODevice::WriteOnly));
        locks.write("[Administrator]\nLocked=Children/Remove\n");
        locks.close();
        qputenv("XDG_CONFIG_DIRS", system.path().toUtf8());
        // XDG_CONFIG_DIRS is unset on every exit, including a failed check, since this class's
        // cleanup doesn't unset it.
        const auto unlock = qScopeGuard([] { qunsetenv("XDG_CONFIG_DIRS"); });
        ChildrenDialog dialog(nullptr, Family, EnglishPack(), Gate);
        QVERIFY(!dialog.removeButton()->isEnabled());
        QCOMPARE(dialog.removeButton()->toolTip(), English(PackLine::SetByAdministrator));
        dialog.list()->setCurrentRow(2);
        // Called directly, past the disabled button, the removal is still refused before the gate.
        dialog.RemoveClick();
        QCOMPARE(Gate.Asked, 0);
        QCOMPARE(Family.Kept.size(), 3);
    }
};

// A full QApplication is needed here because the tests build and show widgets.
QTEST_MAIN(TestProfiles)
#include "test_profiles.moc"
