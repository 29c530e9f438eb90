/*
 * Tests the program's start-up: the settings pass PrepareSettingsStore, which fills the INI
 * settings file with defaults, repairs paths that name no file, sets aside a file it cannot use
 * and picks the first language pack from the desktop's languages, together with the hint timing
 * and the main window TForm1. Each test makes a TestEnvironment, seeds values with Store, runs the
 * pass and reads the results back with StoredText or QSettings. Error boxes never appear: init
 * installs a recorder that appends their texts to errors, and cleanup removes it, so tests compare
 * the recorded texts. Cases that depend on the locale run the pass in a child copy of this
 * executable (main's --prepare mode), so each case can give the child its own environment.
 */
#include "ErrorBox.h"
#include "HintTiming.h"
#include "SettingsStore.h"
#include "ShippedPacks.h"
#include "Startup.h"
#include "TForm1.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStyle>
#include <QtTest>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Every value the file holds after a first start, as "section/name" and text,
// with "<dir>" standing for the program's folder.
const QList<QPair<QString, QString>> FirstStartValues{
    {"Interface/Caption", "Sumquill 1.10"},
    {"Interface/Animated Buttons", "Yes"},
    {"Interface/Play Sounds", "Yes"},
    {"Interface/Background Image", "<dir>/bg.bmp"},
    {"Interface/Language Pack", "<dir>/english.lng"},
    {"Interface/Sound1", "<dir>/wind.wav"},
    {"Interface/Sound2", "<dir>/elevator.wav"},
    {"Interface/Sound3", "<dir>/fall.wav"},
    {"Interface/Sound4", "<dir>/wrong.wav"},
    {"Interface/Sound5", "<dir>/correct.wav"},
    {"Interface/Sound6", "<dir>/next.wav"},
    {"Interface/Text Foreground Color", "$00FFFFFF"},
    {"Interface/Text Background Color", "$00000000"},
    {"Interface/Correct Foreground Color", "$0000FF00"},
    {"Interface/Correct Background Color", "$00000000"},
    {"Interface/Wrong Foreground Color", "$000000FF"},
    {"Interface/Wrong Background Color", "$00000000"},
    {"Stats/Correct", "0"},
    {"Stats/Wrong", "0"},
    {"Quiz/SpinEdit1", "0"},
    {"Quiz/SpinEdit2", "0"},
    {"Quiz/SpinEdit3", "0"},
    {"Quiz/SpinEdit4", "0"},
    {"Quiz/SpinEdit5", "10"},
    {"Quiz/SpinEdit6", "10"},
    {"Quiz/SpinEdit7", "10"},
    {"Quiz/SpinEdit8", "10"},
    {"Quiz/SpinEdit9", "0"},
    {"Quiz/SpinEdit10", "0"},
    {"Quiz/SpinEdit11", "0"},
    {"Quiz/SpinEdit12", "0"},
};

// Writes one value straight into the file the program uses. The QSettings object syncs when it is
// destroyed at the end of this function, so a pass started afterwards sees the value.
void Store(const QString& key, const QString& text) {
    QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    settings.setValue(key, text);
}

// Creates an empty file at path, or empties an existing one. A failed QVERIFY here returns only
// from Touch and marks the test failed, so the caller keeps running.
void Touch(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Each language's desktop locale and the pack its first start must show.
const QList<QPair<const char*, const char*>> DesktopLocales{
    {"en_US", "english.lng"},   {"de_DE", "deutsch.lng"},   {"fr_FR", "francais.lng"},
    {"es_ES", "espanol.lng"},   {"it_IT", "italiano.lng"},  {"nl_NL", "nederlands.lng"},
    {"tr_TR", "turkce.lng"},    {"pt_BR", "portugues.lng"}, {"pl_PL", "polski.lng"},
    {"sv_SE", "svenska.lng"},   {"da_DK", "dansk.lng"},     {"nb_NO", "norsk.lng"},
    {"fi_FI", "suomi.lng"},     {"cs_CZ", "cestina.lng"},   {"ru_RU", "russkiy.lng"},
    {"uk_UA", "ukrainska.lng"}, {"el_GR", "ellinika.lng"},  {"ro_RO", "romana.lng"},
    {"hu_HU", "magyar.lng"},
};

// The start-up's settings pass in a process of its own, which reads the locale
// from exactly `locale` ("NAME=value" entries) as the program would at its start.
bool PrepareInProcess(const QString& programDirectory, const QStringList& locale) {
    // Starts from this process's environment but drops LANG, LANGUAGE and every LC_ variable, so
    // only the entries in locale decide the child's language. An empty list leaves no locale at
    // all, as in the "no locale at all" row.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : environment.keys())
        if (name == "LANG" || name == "LANGUAGE" || name.startsWith("LC_"))
            environment.remove(name);
    // Each entry is split at its first '='. For example, "LANGUAGE=xx:de" gives the name LANGUAGE
    // and the value "xx:de", because section(u'=', 1) with no end keeps everything after the first
    // '='.
    for (const QString& entry : locale)
        environment.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    QProcess start;
    start.setProcessEnvironment(environment);
    // Forwarding the channels puts the child's output and any error text into this test's log.
    start.setProcessChannelMode(QProcess::ForwardedChannels);
    // Runs this same test binary with "--prepare", which main turns into a bare settings pass, so
    // the locale is read at the child's own start.
    start.start(QCoreApplication::applicationFilePath(), {"--prepare", programDirectory});
    // Succeeds only if the child ends within 60 seconds, does not crash and exits with 0. main
    // returns 0 only when PrepareSettingsStore succeeds.
    return start.waitForFinished(60000) && start.exitStatus() == QProcess::NormalExit &&
           start.exitCode() == 0;
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test. Clearing errors and installing the recorder here keeps one test's
    // error texts out of the next test's comparisons.
    void init() {
        errors.clear();
        SetErrorBoxRecorderForTesting([this](const QString& text) { errors << text; });
    }
    // Runs after every test and removes the recorder, so nothing outside a test appends to errors.
    void cleanup() { SetErrorBoxRecorderForTesting(nullptr); }

    void firstStartWritesEveryDefault();
    void packForLanguages_data();
    void packForLanguages();
    void firstPackFollowsTheDesktop_data();
    void firstPackFollowsTheDesktop();
    void repairsPathsThatNameNoFile();
    void leavesOtherValuesAlone();
    void quizValuesFollowSpinEdit1_data();
    void quizValuesFollowSpinEdit1();
    void storeFailureStopsStartUp();
    void firstStartIsOneSyncedWrite();
    void unusableFileIsSetAside_data();
    void unusableFileIsSetAside();
    void hintTimingHoldsForTheFirstWindow();
    void mainWindowOpensWithStoredCaption();
    void mainWindowOpensEvenWhenThePackIsMissing();
    void secondStartDoesNotWaitForTheLock();

private:
    // The texts of the error boxes raised during the current test, in the order they were raised.
    QStringList errors;
};

// Comparing the key count first rules out extra keys. Each expected text then has "<dir>" replaced
// by the program directory, so "<dir>/bg.bmp" must be stored as a full path.
void StartupTest::firstStartWritesEveryDefault() {
    TestEnvironment env;
    QVERIFY(PrepareSettingsStore(env.programDirectory()));
    QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    QCOMPARE(settings.allKeys().size(), FirstStartValues.size());
    for (const auto& [key, text] : FirstStartValues) {
        QString expected = text;
        expected.replace("<dir>", env.programDirectory());
        QCOMPARE(settings.value(key).toString(), expected);
    }
    QVERIFY(errors.isEmpty());
}

// Each row maps a list of UI language tags to a pack file name, and an empty name means none is
// known. "first known wins" skips "xx" and "C", so "uk" is matched before "ru" is looked at. "ptx"
// and "sva" give nothing, which shows that matching is not by prefix alone. "EL-gr" shows that
// case is ignored, and "de_AT.UTF-8@euro" shows that a locale name with region, codeset and
// modifier still maps to a pack.
void StartupTest::packForLanguages_data() {
    QTest::addColumn<QStringList>("uiLanguages");
    QTest::addColumn<QString>("pack");
    QTest::newRow("tag with region and script")
        << QStringList{"pt-BR", "pt-Latn-BR", "pt"} << "portugues.lng";
    QTest::newRow("European Portuguese") << QStringList{"pt-PT", "pt-Latn-PT"} << "portugues.lng";
    QTest::newRow("Nynorsk") << QStringList{"nn-NO", "nn-Latn-NO", "nn"} << "norsk.lng";
    QTest::newRow("old Norwegian code") << QStringList{"no"} << "norsk.lng";
    QTest::newRow("locale name") << QStringList{"de_AT.UTF-8@euro"} << "deutsch.lng";
    QTest::newRow("capitals") << QStringList{"EL-gr"} << "ellinika.lng";
    QTest::newRow("first known wins") << QStringList{"xx", "C", "uk", "ru"} << "ukrainska.lng";
    QTest::newRow("English before German") << QStringList{"en-GB", "de"} << "english.lng";
    QTest::newRow("code that only starts alike") << QStringList{"ptx", "sva"} << "";
    QTest::newRow("no language") << QStringList{"C"} << "";
    QTest::newRow("unknown") << QStringList{"zh-CN", "zh-Hans-CN", "zh"} << "";
    QTest::newRow("empty") << QStringList{} << "";
}

void StartupTest::packForLanguages() {
    QFETCH(QStringList, uiLanguages);
    QFETCH(QString, pack);
    QCOMPARE(PackForLanguages(uiLanguages), pack);
}

// The columns are: the environment entries for the child, a pack stored before the start (empty
// means none), a shipped pack to leave out of the folder, and the pack expected afterwards. The
// loop adds one row per DesktopLocales entry, such as "LANG=de_DE.UTF-8" giving deutsch.lng.
void StartupTest::firstPackFollowsTheDesktop_data() {
    QTest::addColumn<QStringList>("locale");
    QTest::addColumn<QString>("stored"); // before the start, in the program's folder
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("pack");
    for (const auto& [locale, pack] : DesktopLocales)
        QTest::addRow("LANG=%s", locale)
            << QStringList{QStringLiteral("LANG=%1.UTF-8").arg(locale)} << ""
            << "" << pack;
    QTest::newRow("Portugal") << QStringList{"LANG=pt_PT.UTF-8"} << ""
                              << ""
                              << "portugues.lng";
    QTest::newRow("Nynorsk") << QStringList{"LANG=nn_NO.UTF-8"} << ""
                             << ""
                             << "norsk.lng";
    // An unknown entry in LANGUAGE is skipped and the next one is used. LANGUAGE, LC_ALL and
    // LC_MESSAGES each win over LANG in the rows below.
    QTest::newRow("LANGUAGE=xx:de") << QStringList{"LANGUAGE=xx:de", "LANG=en_US.UTF-8"} << ""
                                    << ""
                                    << "deutsch.lng";
    QTest::newRow("LANGUAGE before LANG") << QStringList{"LANGUAGE=fi:sv", "LANG=de_DE.UTF-8"} << ""
                                          << ""
                                          << "suomi.lng";
    QTest::newRow("LC_ALL before LANG")
        << QStringList{"LC_ALL=hu_HU.UTF-8", "LANG=de_DE.UTF-8"} << ""
        << ""
        << "magyar.lng";
    QTest::newRow("LC_MESSAGES before LANG")
        << QStringList{"LC_MESSAGES=cs_CZ.UTF-8", "LANG=de_DE.UTF-8"} << ""
        << ""
        << "cestina.lng";
    // The C locale, no locale at all and an unknown language all fall back to english.lng.
    QTest::newRow("C.UTF-8") << QStringList{"LANG=C.UTF-8"} << ""
                             << ""
                             << "english.lng";
    QTest::newRow("no locale at all") << QStringList{} << ""
                                      << ""
                                      << "english.lng";
    QTest::newRow("unknown language") << QStringList{"LANG=ja_JP.UTF-8"} << ""
                                      << ""
                                      << "english.lng";
    // A stored pack that exists is kept even when the desktop speaks another language.
    QTest::newRow("stored pack kept") << QStringList{"LANG=fr_FR.UTF-8"} << "deutsch.lng"
                                      << ""
                                      << "deutsch.lng";
    QTest::newRow("stored English kept") << QStringList{"LANG=ro_RO.UTF-8"} << "english.lng"
                                         << ""
                                         << "english.lng";
    // A pack that is gone is repaired to English as before, whatever the desktop speaks.
    QTest::newRow("stored pack gone") << QStringList{"LANG=fr_FR.UTF-8"} << "gone.lng"
                                      << ""
                                      << "english.lng";
    // The desktop asks for Polish, but polski.lng is left out of the folder, so English is stored
    // instead.
    QTest::newRow("desktop's pack missing") << QStringList{"LANG=pl_PL.UTF-8"} << ""
                                            << "polski.lng"
                                            << "english.lng";
}

// Every shipped pack except missing is created empty in the program folder for the pass to find.
// english.lng is always among them because no row leaves it out. A stored pack is written as a
// full path, and "gone.lng" is never created.
void StartupTest::firstPackFollowsTheDesktop() {
    QFETCH(QStringList, locale);
    QFETCH(QString, stored);
    QFETCH(QString, missing);
    QFETCH(QString, pack);
    TestEnvironment env;
    const QString dir = env.programDirectory();
    for (const auto& desktop : DesktopLocales)
        if (desktop.second != missing)
            Touch(dir + '/' + desktop.second);
    if (!stored.isEmpty())
        Store("Interface/Language Pack", dir + '/' + stored);
    QVERIFY(PrepareInProcess(dir, locale));
    QCOMPARE(StoredText("Interface/Language Pack"), dir + '/' + pack);
}

// The first pass keeps a pack outside the program folder while that pack exists. The second pass
// deletes it and plants a folder as Sound4, then shows that only paths naming no regular file are
// reset to their defaults, while the existing ding.wav is kept.
void StartupTest::repairsPathsThatNameNoFile() {
    TestEnvironment env;
    const QString dir = env.programDirectory();
    Touch(dir + "/english.lng");
    Touch(env.path("my.lng"));
    Touch(env.path("ding.wav"));
    QDir().mkpath(env.path("folder"));
    Store("Interface/Language Pack", env.path("my.lng"));
    QVERIFY(PrepareSettingsStore(dir));
    QCOMPARE(StoredText("Interface/Language Pack"), env.path("my.lng"));

    QFile::remove(env.path("my.lng"));             // the chosen pack was deleted
    Store("Interface/Sound4", env.path("folder")); // a folder is no sound file
    Store("Interface/Sound1", env.path("ding.wav"));
    Store("Interface/Background Image", env.path("gone.bmp"));
    QVERIFY(PrepareSettingsStore(dir));
    QCOMPARE(StoredText("Interface/Language Pack"), dir + "/english.lng");
    QCOMPARE(StoredText("Interface/Sound4"), dir + "/wrong.wav");
    QCOMPARE(StoredText("Interface/Sound1"), env.path("ding.wav"));
    // The default is written even though bg.bmp is missing as well.
    QCOMPARE(StoredText("Interface/Background Image"), dir + "/bg.bmp");
}

// Values that are not paths are kept as they stand, even when odd. The examples are a caption of
// one space, colours that are not in the "$" hex form of the defaults, a lower-case "yes" and a
// non-zero count.
void StartupTest::leavesOtherValuesAlone() {
    TestEnvironment env;
    Store("Interface/Caption", " ");
    Store("Interface/Text Foreground Color", "clYellow");
    Store("Interface/Text Background Color", "no colour at all");
    Store("Interface/Play Sounds", "yes");
    Store("Stats/Correct", "12");
    QVERIFY(PrepareSettingsStore(env.programDirectory()));
    QCOMPARE(StoredText("Interface/Caption"), QStringLiteral(" "));
    QCOMPARE(StoredText("Interface/Text Foreground Color"), QStringLiteral("clYellow"));
    QCOMPARE(StoredText("Interface/Text Background Color"), QStringLiteral("no colour at all"));
    QCOMPARE(StoredText("Interface/Play Sounds"), QStringLiteral("yes"));
    QCOMPARE(StoredText("Stats/Correct"), QStringLiteral("12"));
}

// In the first row SpinEdit1 is absent, so the stored SpinEdit2 of 7 is overwritten with 0 along
// with the rest. In the second row SpinEdit1 is present, so SpinEdit2 and SpinEdit12 stay absent
// and StoredText is expected to give an empty text for them.
void StartupTest::quizValuesFollowSpinEdit1_data() {
    QTest::addColumn<QString>("spinEdit1");
    QTest::addColumn<QString>("spinEdit2Before");
    QTest::addColumn<QString>("spinEdit2After");
    QTest::addColumn<QString>("spinEdit12After");
    QTest::newRow("SpinEdit1 missing: all twelve rewritten") << ""
                                                             << "7"
                                                             << "0"
                                                             << "0";
    QTest::newRow("SpinEdit1 present: none written") << "3"
                                                     << ""
                                                     << ""
                                                     << "";
}

void StartupTest::quizValuesFollowSpinEdit1() {
    QFETCH(QString, spinEdit1);
    QFETCH(QString, spinEdit2Before);
    QFETCH(QString, spinEdit2After);
    QFETCH(QString, spinEdit12After);
    TestEnvironment env;
    if (!spinEdit1.isEmpty())
        Store("Quiz/SpinEdit1", spinEdit1);
    if (!spinEdit2Before.isEmpty())
        Store("Quiz/SpinEdit2", spinEdit2Before);
    QVERIFY(PrepareSettingsStore(env.programDirectory()));
    QCOMPARE(StoredText("Quiz/SpinEdit2"), spinEdit2After);
    QCOMPARE(StoredText("Quiz/SpinEdit12"), spinEdit12After);
}

// A folder at the settings path makes the first write fail. The pass then returns false and raises
// a single error that names Caption, the first key written, and the system's reason.
void StartupTest::storeFailureStopsStartUp() {
    TestEnvironment env;
    QVERIFY(QDir().mkpath(SettingsFilePath())); // a folder where the file belongs
    QVERIFY(!PrepareSettingsStore(env.programDirectory()));
    QCOMPARE(errors, QStringList{"Failed to set data for 'Caption' in \"" + SettingsFilePath() +
                                 "\". Is a directory."});
}

// Every write replaces the file and syncs it: a first start makes one file, not
// one for each of its 31 values.
void StartupTest::firstStartIsOneSyncedWrite() {
    // Creating the folder first lets the watch be placed before the pass writes anything.
    TestEnvironment env;
    const QString folder = QFileInfo(SettingsFilePath()).absolutePath();
    QVERIFY(QDir().mkpath(folder));
    // The watch is non-blocking, so the read loop below ends once no events are queued instead of
    // waiting.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    // IN_MOVED_TO reports a file renamed into the folder, which is how a write that replaces the
    // file shows up.
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_MOVED_TO) >= 0);
    QVERIFY(PrepareSettingsStore(env.programDirectory()));
    int replaced = 0;
    // The buffer is aligned for inotify_event so that events can be read in place.
    alignas(inotify_event) char events[64 * 1024];
    for (ssize_t length; (length = ::read(watch, events, sizeof events)) > 0;) {
        // Each event is a fixed header followed by len bytes of name, so the pointer advances by
        // both to reach the next event.
        for (char* at = events; at < events + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // Only events for the settings file's own name are counted; other files in the folder
            // are ignored.
            replaced += QFile::decodeName(event->name) == QFileInfo(SettingsFilePath()).fileName();
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    QCOMPARE(replaced, 1);
    // SpinEdit12 is the last value listed, so its presence in the single replaced file shows that
    // file holds all the values.
    QCOMPARE(StoredText("Quiz/SpinEdit12"), QStringLiteral("0"));
}

void StartupTest::unusableFileIsSetAside_data() {
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<QString>("problem");
    // 52428800 bytes is 50 × 1048576. "%1" is later filled with the settings path.
    QTest::newRow("50 MiB") << false
                            << "The settings file \"%1\" holds 52428800 bytes, far more than any "
                               "settings file of this program (at most 1 MiB)";
    QTest::newRow("unreadable") << true
                                << "The settings file \"%1\" cannot be read (Permission denied)";
}

// Such a file is moved to a free name beside it, the user is told where, and
// the program starts from the defaults; an earlier one set aside stays.
void StartupTest::unusableFileIsSetAside() {
    // The loop runs twice. On the second round, ".set-aside" is still there from the first, so the
    // file must go to ".set-aside-2".
    QFETCH(bool, unreadable);
    QFETCH(QString, problem);
    TestEnvironment env;
    const QString path = SettingsFilePath();
    for (const QString& aside : {path + ".set-aside", path + ".set-aside-2"}) {
        errors.clear();
        // Stats/Correct is stored as 7 so the later check for 0 shows the defaults replaced the
        // file rather than reading it.
        Store("Stats/Correct", "7");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (!unreadable)
                QVERIFY(file.resize(52428800)); // sparse
        }
        // The size is taken while the file is still readable. Matching it against the set-aside
        // file shows the same file was moved.
        const qint64 size = QFileInfo(path).size();
        if (unreadable)
            QVERIFY(QFile::setPermissions(path, {}));
        {
            const WithoutRootOverride asAUser;
            QVERIFY(PrepareSettingsStore(env.programDirectory()));
        }
        QCOMPARE(errors, QStringList{problem.arg(path) + ". It was moved to \"" + aside +
                                     "\", and the program starts with the default settings."});
        QCOMPARE(QFileInfo(aside).size(), size);
        // The default count and caption show a fresh file was written after the old one was moved.
        QCOMPARE(StoredText("Stats/Correct"), QStringLiteral("0"));
        QCOMPARE(StoredText("Interface/Caption"), QStringLiteral("Sumquill 1.10"));
    }
}

// The wake-up delay and display time were set in main before QApplication existed; the test checks
// that both still hold once the application is running.
void StartupTest::hintTimingHoldsForTheFirstWindow() {
    // main() below sets the timing before the application object exists.
    QCOMPARE(qApp->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 1);
    QCOMPARE(HintDisplayTime(), 10000);
}

// Writes a pack of 65 identical lines so the window finds a pack to load. The caption is stored
// after the pass, so the window reads it when it is constructed.
void StartupTest::mainWindowOpensWithStoredCaption() {
    TestEnvironment env;
    QFile pack(env.programDirectory() + "/english.lng");
    QVERIFY(pack.open(QIODevice::WriteOnly));
    pack.write(QByteArray("phrase\n").repeated(65));
    pack.close();
    QVERIFY(PrepareSettingsStore(env.programDirectory()));
    Store("Interface/Caption", "Anna's sums");
    TForm1 window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Anna's sums"));
    QCOMPARE(window.size(), QSize(360, 165));
    QVERIFY(errors.isEmpty());
}

// No english.lng is created, so loading the pack fails. The window must still show, with exactly
// one error naming the pack's path and the system's reason.
void StartupTest::mainWindowOpensEvenWhenThePackIsMissing() {
    TestEnvironment env;
    QVERIFY(PrepareSettingsStore(env.programDirectory()));
    TForm1 window;
    window.show();
    QVERIFY(window.isVisible());
    QCOMPARE(errors, QStringList{QStringLiteral("Cannot open file \"%1/english.lng\". No such file "
                                                "or directory.")
                                     .arg(env.programDirectory())});
}

// Another copy stopped while it holds the store's lock (here the test holds
// it): a later start reads its settings and opens its window without waiting
// for the lock, as it has nothing to write.
void StartupTest::secondStartDoesNotWaitForTheLock() {
    TestEnvironment env;
    QFile pack(env.programDirectory() + "/english.lng");
    QVERIFY(pack.open(QIODevice::WriteOnly));
    pack.write(QByteArray("phrase\n").repeated(65));
    pack.close();
    QVERIFY(PrepareSettingsStore(env.programDirectory()));
    Store("Interface/Caption", "Second start");
    const QByteArray folder = QFile::encodeName(QFileInfo(SettingsFilePath()).absolutePath());
    // An exclusive flock on the settings folder stands in for another copy holding the store's
    // lock.
    const int held = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(held >= 0);
    // The guard closes the descriptor, which also releases the lock, on every way out of the test,
    // including a failed QVERIFY.
    const auto letGo = qScopeGuard([&] { ::close(held); });
    QVERIFY(::flock(held, LOCK_EX) == 0);

    QElapsedTimer timer;
    timer.start();
    QVERIFY(PrepareSettingsStore(env.programDirectory()));
    TForm1 window;
    // The time covers both the pass and the window's construction.
    const qint64 took = timer.elapsed();
    QCOMPARE(window.windowTitle(), QStringLiteral("Second start"));
    QVERIFY(errors.isEmpty());
    // A wait for the lock lasts ten seconds.
    QVERIFY2(took < 5000, qPrintable(QString::number(took)));
}

// Runs as a bare settings pass when called as "--prepare <dir>", and as the test runner otherwise.
int main(int argc, char* argv[]) {
    // The settings pass alone, for PrepareInProcess.
    if (argc == 3 && qstrcmp(argv[1], "--prepare") == 0) {
        // The child needs only a core application and reports the pass's result through its exit
        // code.
        QCoreApplication app(argc, argv);
        return PrepareSettingsStore(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    }
    // The first start's pack follows the locale; these tests expect English.
    qputenv("LANGUAGE", "en");
    // The hint timing is set before QApplication is created, which
    // hintTimingHoldsForTheFirstWindow relies on.
    SetHintTiming(1, 10000);
    QApplication app(argc, argv);
    InstallHintDisplayTime();
    StartupTest test;
    // Runs the private slots in the order they are declared, with init and cleanup around each
    // test.
    return QTest::qExec(&test, argc, argv);
}

#include "test_startup.moc"
