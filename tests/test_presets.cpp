/*
 * Tests how preset values and administrator locks in system settings files, found through
 * XDG_CONFIG_DIRS, combine with the user's own settings file. Each case writes its system files
 * into folders listed in a given order, may write a user file, then opens a store, seeds it, reads
 * and writes one setting and checks both what the store returns and what the user file holds.
 * cleanup clears XDG_CONFIG_DIRS after every case so no folder list leaks into the next one. Other
 * slots cover writes of several values, counter updates, locks on actions rather than values, and
 * system files that must be skipped.
 */
#include "SettingsStore.h"
#include "SettingsTable.h"
#include "Startup.h"
#include "SystemSettings.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QtTest>
#include <sys/stat.h>

namespace {

// One file name serves both the user's settings file and every system folder's file.
const QString SettingsName = QStringLiteral(SUMQUILL_SETTINGS_FILE);

// One system folder and the settings file written into it; in a list, the order is the search
// order handed to XDG_CONFIG_DIRS.
struct SystemFile {
    QString folder; // under the test's root; "config" is the user's own folder
    QByteArray contents;
};

// Parent folders are created first because the test's folders don't exist yet; a failed open
// records a failure and returns from this helper only.
void WriteFile(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

// Points XDG_CONFIG_DIRS at the given folders, in order, and writes their files.
void SetUpSystem(const TestEnvironment& env, const QList<SystemFile>& files) {
    QStringList folders;
    for (const SystemFile& file : files) {
        folders.append(env.path(file.folder));
        WriteFile(env.path(file.folder) + u'/' + SettingsName, file.contents);
    }
    // Colon-separated as the XDG variable expects; the first folder listed is searched first, as
    // the "first folder wins" row depends on.
    qputenv("XDG_CONFIG_DIRS", folders.join(u':').toUtf8());
}

// What the user's file holds, without the administrator's lock in the way.
QString InUserFile(const SettingDefinition& setting) {
    // Builds the "Section/Name" key, for example "Interface/Play Sounds", and reads it straight
    // from the user file, so a locked value shows what is really stored there.
    return StoredText(SectionOf(setting) + u'/' + NameOf(setting));
}

} // namespace

// Lets QTest::addColumn and QFETCH carry the list of system files.
Q_DECLARE_METATYPE(QList<SystemFile>)

class PresetsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function and data row, so later cases start with no system folders.
    void cleanup() { qunsetenv("XDG_CONFIG_DIRS"); }

    void seedingReadingAndWriting_data() {
        QTest::addColumn<QList<SystemFile>>("system");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<bool>("languageSetting"); // else Play Sounds
        QTest::addColumn<QString>("readAfterSeeding");
        QTest::addColumn<QString>("fileAfterSeeding");
        QTest::addColumn<QString>("readAfterWrite"); // the write stores "Written"
        QTest::addColumn<QString>("fileAfterWrite");

        // The user file spells the space in the key as %20 while the preset spells it plainly;
        // rows pair both spellings for the same setting.
        const QByteArray mute = "[Interface]\nPlay Sounds=No\n";
        const QByteArray userOn = "[Interface]\nPlay%20Sounds=Yes\n";
        // With no user file, seeding copies the unlocked preset into the user file, and a later
        // write replaces it.
        QTest::newRow("preset only")
            << QList<SystemFile>{{"etc1", mute}} << QByteArray() << false << "No"
            << "No"
            << "Written"
            << "Written";
        // An unlocked preset never overrides a value the user already has.
        QTest::newRow("preset and a user value")
            << QList<SystemFile>{{"etc1", mute}} << userOn << false << "Yes"
            << "Yes"
            << "Written"
            << "Written";
        // The lock makes reads return the preset "No" while the user's "Yes" stays untouched in
        // the file, and the write is dropped.
        QTest::newRow("locked and a user value")
            << QList<SystemFile>{{"etc1", mute + "[Administrator]\nLocked=Interface/Play Sounds, "
                                                 "Interface/Language Pack\n"}}
            << userOn << false << "No"
            << "Yes"
            << "No"
            << "Yes";
        // A locked preset is not copied into the user file on a first start; reads still get it
        // from the system file.
        QTest::newRow("locked on a first start")
            << QList<SystemFile>{{"etc1", mute + "[Administrator]\nLocked=Interface/Play Sounds\n"}}
            << QByteArray() << false << "No"
            << ""
            << "No"
            << "";
        // A lock on a key the system files give no value for has no effect.
        QTest::newRow("locked but missing in the system file")
            << QList<SystemFile>{{"etc1", "[Administrator]\nLocked=Interface/Play Sounds\n"}}
            << userOn << false << "Yes"
            << "Yes"
            << "Written"
            << "Written";
        // Each value comes from the first folder that has it, while the lock from etc2 still
        // applies, so the locked read is etc1's "No", not etc2's "Yes".
        QTest::newRow("first folder wins value by value")
            << QList<SystemFile>{{"etc1", mute},
                                 {"etc2", "[Interface]\nPlay Sounds=Yes\n[Administrator]\n"
                                          "Locked=Interface/Play Sounds\n"}}
            << userOn << false << "No"
            << "Yes"
            << "No"
            << "Yes";
        // The lock list may be quoted as a whole.
        QTest::newRow("quoted list")
            << QList<SystemFile>{{"etc1", mute + "[Administrator]\nLocked=\"Interface/Caption, "
                                                 "Interface/Play Sounds\"\n"}}
            << userOn << false << "No"
            << "Yes"
            << "No"
            << "Yes";
        // Spaces around "=" and the commas, and a trailing comma, must not stop the name from
        // matching.
        QTest::newRow("list with odd spacing")
            << QList<SystemFile>{{"etc1", mute + "[Administrator]\nLocked = Interface/Caption ,"
                                                 "Interface/Play Sounds ,\n"}}
            << userOn << false << "No"
            << "Yes"
            << "No"
            << "Yes";
        // The folder named "config" holds the user's own file, so its lock is ignored and its "No"
        // is simply the user's value.
        QTest::newRow("the user's own folder is no system folder")
            << QList<SystemFile>{{"config",
                                  mute + "[Administrator]\nLocked=Interface/Play Sounds\n"}}
            << QByteArray() << false << "No"
            << "No"
            << "Written"
            << "Written";
        // SeedSettings gets the locale "de-DE" below, yet the preset pack path is what seeding
        // stores.
        QTest::newRow("preset pack wins over the desktop's language")
            << QList<SystemFile>{{"etc1", "[Interface]\nLanguage Pack=/opt/packs/francais.lng\n"}}
            << QByteArray() << true << "/opt/packs/francais.lng"
            << "/opt/packs/francais.lng"
            << "Written"
            << "Written";
    }

    void seedingReadingAndWriting() {
        QFETCH(QList<SystemFile>, system);
        QFETCH(QByteArray, user);
        QFETCH(bool, languageSetting);
        QFETCH(QString, readAfterSeeding);
        QFETCH(QString, fileAfterSeeding);
        QFETCH(QString, readAfterWrite);
        QFETCH(QString, fileAfterWrite);

        TestEnvironment env;
        SetUpSystem(env, system);
        // An empty user column means no user file at all, as on a first start.
        if (!user.isEmpty())
            WriteFile(SettingsFilePath(), user);
        const SettingDefinition& setting =
            languageSetting ? Setting::LanguagePack : Setting::PlaySounds;

        auto store = OpenSettingsStore();
        SeedSettings(*store, env.programDirectory(), {QStringLiteral("de-DE")});
        QCOMPARE(ReadSetting(*store, setting), readAfterSeeding);
        QCOMPARE(InUserFile(setting), fileAfterSeeding);

        WriteSetting(*store, setting, QStringLiteral("Written"));
        QCOMPARE(ReadSetting(*store, setting), readAfterWrite);
        QCOMPARE(InUserFile(setting), fileAfterWrite);
        // A row counts as locked exactly when its write did not take, which holds for every row
        // above.
        QCOMPARE(IsLocked(setting), readAfterWrite != QLatin1String("Written"));
    }

    // A write of several values keeps the unlocked ones; a counter's update of
    // a locked one changes nothing.
    void lockedValuesStayOutOfEveryWrite() {
        TestEnvironment env;
        SetUpSystem(env,
                    {{"etc1", "[Interface]\nPlay Sounds=No\n[Stats]\nCorrect=7\n"
                              "[Administrator]\nLocked=Interface/Play Sounds, Stats/Correct\n"}});
        auto store = OpenSettingsStore();
        // Only Caption should reach the user file; the locked Play Sounds is left out of the same
        // write.
        WriteSettings(*store,
                      {{"Interface", "Play Sounds", "Yes"}, {"Interface", "Caption", "Hi"}});
        // The update function's "8" is discarded because Stats/Correct is locked.
        UpdateSetting(*store, "Stats", "Correct", [](const auto&) { return QStringLiteral("8"); });
        QCOMPARE(StoredText("Interface/Caption"), "Hi");
        // Empty means the key is absent from the user file.
        QCOMPARE(StoredText("Interface/Play Sounds"), "");
        QCOMPARE(StoredText("Stats/Correct"), "");
        // Reads of the locked counter still return the preset 7.
        QCOMPARE(ReadSetting(*store, Setting::CorrectCount), "7");
    }

    void actionsLockedByName() {
        TestEnvironment env;
        // A lock on a value locks no action.
        SetUpSystem(env, {{"etc1", "[Administrator]\nLocked=Interface/Caption\n"}});
        QVERIFY(!ClearHistoryLocked());
        QVERIFY(!RemovingChildrenLocked());
        // The new call replaces the folder list with etc2 alone, so both checks must read the
        // current list on each call.
        SetUpSystem(env, {{"etc2", "[Administrator]\nLocked=History/Clear, Children/Remove\n"}});
        QVERIFY(ClearHistoryLocked());
        QVERIFY(RemovingChildrenLocked());
    }

    // A file too large, or one that is no regular file, is passed over for the
    // next folder's, and reading never blocks on a FIFO.
    void unusableSystemFilesAreIgnored() {
        TestEnvironment env;
        const QByteArray lockOn = "[Interface]\nPlay Sounds=Yes\n[Administrator]\n"
                                  "Locked=Interface/Play Sounds\n";
        // The "; " starts a comment line whose MaxSettingsFileSize bytes push the file past the
        // limit, so its lock and "Yes" must be ignored.
        SetUpSystem(env, {{"large", lockOn + "; " + QByteArray(MaxSettingsFileSize, 'x') + "\n"},
                          {"fifo", ""},
                          {"good", "[Interface]\nPlay Sounds=No\n"}});
        // The fifo folder was given a normal file so that it exists; that file is now swapped for
        // a FIFO.
        const QString fifo = env.path("fifo") + u'/' + SettingsName;
        QVERIFY(QFile::remove(fifo));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

        // Only the good folder's file is listed, and the call returns instead of blocking on the
        // FIFO.
        QCOMPARE(SystemSettingsFiles(), QStringList{env.path("good") + u'/' + SettingsName});
        auto store = OpenSettingsStore();
        SeedSettings(*store, env.programDirectory(), {});
        QVERIFY(!IsLocked(Setting::PlaySounds));
        QCOMPARE(ReadSetting(*store, Setting::PlaySounds), "No");
    }
};

QTEST_GUILESS_MAIN(PresetsTest)
#include "test_presets.moc"
