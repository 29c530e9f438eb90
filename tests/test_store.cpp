/*
 * Tests the settings store and its colour and counter helpers with QtTest. Each store test builds
 * a TestEnvironment, opens a store with OpenSettingsStore and drives it through ReadSetting,
 * WriteSetting, WriteSettings and UpdateCounter, often after writing or damaging the settings file
 * directly to play another program or a failing disk. ErrorOf catches expected failures and the
 * tests compare them as text, so the exact wording of each error is part of what is checked. The
 * helpers in the anonymous namespace fake a full disk with a 64 KiB tmpfs mount or supply a
 * private runtime folder, and both restore the system in their destructors. A write hook set with
 * SetSettingsWriteHookForTesting records which folder a write used or changes the file in the
 * middle of a write, and each test that sets it clears it again with a scope guard.
 */
#include "ColourText.h"
#include "Counter.h"
#include "Error.h"
#include "SettingsStore.h"
#include "SettingsTable.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QSet>
#include <QtTest>
#include <fcntl.h>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes the settings file by hand, as another program or an editor would.
void WriteSettingsFile(const QByteArray& contents) {
    // Makes the parent folders first, because the file's folder may not exist yet; the result of
    // mkpath is not checked here, and a failed open is caught by the QVERIFY below.
    const QString path = SettingsFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Truncate makes the new contents replace any earlier file completely. On failure QVERIFY
    // records the failure and returns from this helper only, so the caller carries on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is closed when it goes out of scope, so the bytes are in the file before the caller
    // opens or reads a store.
    file.write(contents);
}

// The beginning of every failed write's message, which names the file.
QString FailedToSetData(const QString& name) {
    // Tests append the reason to this prefix; for example FailedToSetData("Caption") + "Is a
    // directory" is the whole message expected when the settings path is a folder.
    return QStringLiteral("Failed to set data for '%1' in \"%2\". ").arg(name, SettingsFilePath());
}

// Runs call and returns the message of the error it throws, or the marker "(no error)" when it
// returns normally, so a single QCOMPARE can check either success or failure. Exceptions of other
// types are not caught here.
template <typename F> QString ErrorOf(F&& call) {
    try {
        call();
    } catch (const SumquillError& error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

// The settings folder on a file system of its own of 64 KiB, which can be
// filled to the last byte and emptied again. Needs root; unmounted at the end.
class SmallDisk {
public:
    // Mounts at construction. Without root the mount fails, and mounted() lets the test skip
    // instead of failing. The size=64k option keeps the file system small enough for fill() to
    // exhaust quickly.
    explicit SmallDisk(const QString& folder) : folder_(QFile::encodeName(folder)) {
        mounted_ = ::mount("tmpfs", folder_.constData(), "tmpfs", 0, "size=64k") == 0;
    }
    // MNT_DETACH unmounts lazily, so the folder is released even if a file on the mount is still
    // open.
    ~SmallDisk() {
        if (mounted_)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    // Writes whole 4096-byte blocks until a write returns zero or fails, then one byte at a time
    // to use up the remainder smaller than a block, so no free byte is left for the store.
    void fill() {
        const int fd = ::open((folder_ + "/filler").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), block.size()) > 0) {
        }
        while (::write(fd, block.constData(), 1) > 0) {
        }
        ::close(fd);
    }
    // Removing the filler gives the space back; the mount itself stays until destruction.
    void empty() { QVERIFY(QFile::remove(QFile::decodeName(folder_ + "/filler"))); }

private:
    // Kept in native encoding because it goes straight to mount, umount2 and open.
    QByteArray folder_;
    // Set only when mount succeeded, so the destructor never unmounts a folder that this object
    // did not mount.
    bool mounted_ = false;
};

// A runtime folder of the test's own, made as a desktop session makes it
// (mode 0700), named by XDG_RUNTIME_DIR while this lives.
class RuntimeFolder {
public:
    // Saves the variable and whether it was set at all, so the destructor can leave an unset
    // variable unset rather than set it to empty.
    RuntimeFolder()
        : saved_(qgetenv("XDG_RUNTIME_DIR")),
          hadOne_(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        QDir().mkpath(path());
        // Owner-only read, write and execute, the 0700 mode under which the scratch test expects
        // the runtime folder to serve.
        QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path()));
    }
    // Runs before root_ is destroyed, because members are destroyed after the destructor body; the
    // temporary folder and everything in it are removed afterwards.
    ~RuntimeFolder() {
        if (hadOne_)
            qputenv("XDG_RUNTIME_DIR", saved_);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    // Derived from root_ on each call, so it stays valid even after a test removes or changes the
    // folder itself.
    QString path() const { return root_.filePath(QStringLiteral("runtime")); }

private:
    QTemporaryDir root_;
    QByteArray saved_;
    bool hadOne_;
};

// Lists hidden and system entries too, leaving out only . and .., so no leftover scratch or lock
// file can slip past a comparison.
QStringList FolderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System |
                                  QDir::Hidden);
}

} // namespace

// Each private slot is a QtTest test function; a slot with a _data partner runs once for every row
// that the partner adds.
class StoreTest : public QObject {
    Q_OBJECT

private slots:
    void textRoundTrip_data();
    void textRoundTrip();
    void missingReadsEmpty();
    void otherTypesFail_data();
    void otherTypesFail();
    void changesByOthersAreSeen();
    void handEditedCommaInQuotes();
    void unwritableStoreFails();
    void writeOverMalformedFileSucceeds_data();
    void writeOverMalformedFileSucceeds();
    void linkToRegularFileIsFollowed_data();
    void linkToRegularFileIsFollowed();
    void storeFolderThatCannotBeMade();
    void failedWriteLeavesNothingPending_data();
    void failedWriteLeavesNothingPending();
    void oversizedFileIsRefusedUnread();
    void scratchFolderFollowsTheRuntimeFolder_data();
    void scratchFolderFollowsTheRuntimeFolder();
    void fileChangedBeforeReplaceIsNotLost_data();
    void fileChangedBeforeReplaceIsNotLost();
    void parseColour_data();
    void parseColour();
    void invalidColour_data();
    void invalidColour();
    void formatColour_data();
    void formatColour();
    void colourNamesAreDistinctAndRoundTrip();
    void counterUpdate_data();
    void counterUpdate();
};

// The rows hold text that a settings parser could mistake for syntax (commas, a leading @, quotes,
// backslashes, brackets, semicolons), blanks that trimming would lose, non-ASCII text and very
// long values.
void StoreTest::textRoundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << "Sumquill 1.10";
    QTest::newRow("single blank") << " ";
    QTest::newRow("blanks around") << "  both ends  ";
    QTest::newRow("comma, looks like a list") << "a, b";
    QTest::newRow("at sign, looks typed") << "@Variant(x)";
    QTest::newRow("quotes and backslash") << "say \"hi\" C:\\x";
    QTest::newRow("ini syntax") << "[Stats]\n; x=1 # y";
    QTest::newRow("accents") << "Größe façade ü €";
    QTest::newRow("path") << "/home/kid/My Sounds/ding.wav";
    QTest::newRow("Qt's modified mark") << "Sums [*] for Anna";
    // Each é takes two bytes in UTF-8, so this value is about 200 000 bytes; the Chinese row below
    // is 50 000 × 3 = 150 000 bytes. Both stay well under the 1 MiB limit checked later.
    QTest::newRow("100 000 characters") << QString(100'000, QChar(u'\u00e9'));
    QTest::newRow("50 000 characters of Chinese") << QString(50'000, QChar(u'\u4e2d'));
}

void StoreTest::textRoundTrip() {
    QFETCH(QString, text);
    // Created before the store, so the store and SettingsFilePath both refer to this test's
    // environment.
    TestEnvironment env;
    auto store = OpenSettingsStore();
    WriteSetting(*store, "Interface", "Caption", text);
    QCOMPARE(ReadSetting(*store, "Interface", "Caption"), text);
    // Another handle, as a second running copy would have, reads the same.
    SettingsStore other(SettingsFilePath());
    QCOMPARE(ReadSetting(other, "Interface", "Caption"), text);
}

// An absent section, an absent key, an explicitly empty value and a value cut at a zero all read
// back as a null QString, so a caller cannot tell these cases apart by the result.
void StoreTest::missingReadsEmpty() {
    TestEnvironment env;
    auto store = OpenSettingsStore();
    QCOMPARE(ReadSetting(*store, "Interface", "Caption"), QString());
    WriteSetting(*store, "Interface", "Caption", "x");
    QCOMPARE(ReadSetting(*store, "Stats", "Caption"), QString());
    QCOMPARE(ReadSetting(*store, "Interface", "Play Sounds"), QString());
    WriteSetting(*store, "Interface", "Caption", "");
    QCOMPARE(ReadSetting(*store, "Interface", "Caption"), QString());
    // Text ends at its first zero character.
    WriteSetting(*store, "Interface", "Caption", QStringLiteral("ab") + QChar(0) + "cd");
    // Only "ab" survives. The part after the zero is dropped silently rather than reported as an
    // error.
    QCOMPARE(ReadSetting(*store, "Interface", "Caption"), QStringLiteral("ab"));
}

void StoreTest::otherTypesFail_data() {
    QTest::addColumn<QByteArray>("line");
    // Each row is a value that the INI format reads as something other than one string: a
    // comma-separated list, a typed @Variant value and an @ByteArray.
    QTest::newRow("list") << QByteArray("Wrong=1, 2");
    QTest::newRow("number") << QByteArray("Wrong=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)");
    QTest::newRow("bytes") << QByteArray("Wrong=@ByteArray(abc)");
}

void StoreTest::otherTypesFail() {
    QFETCH(QByteArray, line);
    TestEnvironment env;
    WriteSettingsFile("[Stats]\n" + line + "\n");
    auto store = OpenSettingsStore();
    // Reading such a value throws instead of returning text, and the message names both the key
    // and the file.
    QCOMPARE(ErrorOf([&] { ReadSetting(*store, "Stats", "Wrong"); }),
             "Invalid data type for 'Wrong' in \"" + SettingsFilePath() + '"');
}

void StoreTest::changesByOthersAreSeen() {
    TestEnvironment env;
    auto store = OpenSettingsStore();
    WriteSetting(*store, "Interface", "Play Sounds", "Yes");
    QCOMPARE(ReadSetting(*store, "Interface", "Play Sounds"), QStringLiteral("Yes"));
    // The key is percent-encoded the way the INI format stores the blank in "Play Sounds". The
    // comma value under it is never read here, so it raises no error.
    WriteSettingsFile("[Interface]\nPlay%20Sounds=No, thanks\nCaption=Hello there\n");
    // The read returns the hand-written value, so the store does not answer from an earlier
    // in-memory copy of the file.
    QCOMPARE(ReadSetting(*store, "Interface", "Caption"), QStringLiteral("Hello there"));
}

// What the README tells parents who edit the file by hand.
void StoreTest::handEditedCommaInQuotes() {
    TestEnvironment env;
    // In quotes, the comma is part of one string.
    WriteSettingsFile("[Interface]\nCaption=\"Sums for Anna, Ben and Cleo\"\n");
    auto store = OpenSettingsStore();
    QCOMPARE(ReadSetting(*store, "Interface", "Caption"),
             QStringLiteral("Sums for Anna, Ben and Cleo"));
    // Without quotes, the same text is a list and reading it throws. The same store handle gives a
    // different result, so the file is read again between the two calls.
    WriteSettingsFile("[Interface]\nCaption=Sums for Anna, Ben and Cleo\n");
    QCOMPARE(ErrorOf([&] { ReadSetting(*store, "Interface", "Caption"); }),
             "Invalid data type for 'Caption' in \"" + SettingsFilePath() + '"');
}

void StoreTest::unwritableStoreFails() {
    TestEnvironment env;
    auto store = OpenSettingsStore();
    // A folder where the file should be: nothing can be written, even as root.
    QVERIFY(QDir().mkpath(SettingsFilePath()));
    // The message is the common prefix followed by the system's text for writing to a directory.
    QCOMPARE(ErrorOf([&] { WriteSetting(*store, "Interface", "Caption", "x"); }),
             FailedToSetData("Caption") + "Is a directory");
}

// Every row puts content that Qt's parser treats as malformed before the first section header, and
// keeps a [Stats] section below it to show that the other values survive the write.
void StoreTest::writeOverMalformedFileSucceeds_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("stray word above the first section")
        << QByteArray("stray\n[Interface]\nCaption=old\n[Stats]\nWrong=3\n");
    QTest::newRow("# note above the first section")
        << QByteArray("# kept by hand\n[Interface]\nCaption=old\n[Stats]\nWrong=3\n");
    // sizeof counts the terminating zero, so one is subtracted. The zero byte inside the data is
    // kept because the length is given explicitly.
    static const char bytes[] = "\x93\x01\xfe=\xc3(\x00\x7f\n[Stats]\nWrong=3\n";
    QTest::newRow("binary bytes first") << QByteArray(bytes, sizeof bytes - 1);
}

// QSettings calls such a file malformed, which said nothing about the write.
void StoreTest::writeOverMalformedFileSucceeds() {
    QFETCH(QByteArray, contents);
    TestEnvironment env;
    WriteSettingsFile(contents);
    auto store = OpenSettingsStore();
    QCOMPARE(ErrorOf([&] { WriteSetting(*store, "Interface", "Caption", "new"); }),
             QStringLiteral("(no error)"));
    QCOMPARE(ReadSetting(*store, "Interface", "Caption"), QStringLiteral("new"));
    // The value under [Stats] is still there after the rewrite, so the store keeps what it could
    // parse from the damaged file.
    QCOMPARE(ReadSetting(*store, "Stats", "Wrong"), QStringLiteral("3"));
}

void StoreTest::linkToRegularFileIsFollowed_data() {
    QTest::addColumn<bool>("relative");
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("absolute link") << false << true;
    QTest::newRow("relative link") << true << true;
    QTest::newRow("link to a file not made yet") << false << false;
}

// Settings kept in a dotfiles folder: the file there is updated, the link stays.
void StoreTest::linkToRegularFileIsFollowed() {
    QFETCH(bool, relative);
    QFETCH(bool, targetExists);
    TestEnvironment env;
    const QString target = env.path("dotfiles/sumquill.ini");
    QVERIFY(QDir().mkpath(env.path("dotfiles")));
    if (targetExists) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Stats]\nWrong=3\n");
    }
    const QString link = SettingsFilePath();
    QVERIFY(QDir().mkpath(QFileInfo(link).absolutePath()));
    // The relative target climbs two folders from the link's folder, which assumes the settings
    // file sits two levels below env.path. symLinkTarget still reports the absolute path, so the
    // comparison below holds for both forms.
    const QString pointsAt = relative ? QStringLiteral("../../dotfiles/sumquill.ini") : target;
    QVERIFY(QFile::link(pointsAt, link));

    auto store = OpenSettingsStore();
    WriteSetting(*store, "Interface", "Caption", "through the link");
    // The link still points at the same target after the write, so the store wrote through it
    // rather than replacing the link with a regular file.
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("Caption=through the link"));
    QCOMPARE(ReadSetting(*store, "Interface", "Caption"), QStringLiteral("through the link"));
    // When the target did not exist, the write creates it and Wrong is absent; otherwise the
    // existing Wrong=3 is kept.
    QCOMPARE(ReadSetting(*store, "Stats", "Wrong"), targetExists ? QStringLiteral("3") : QString());
    // Nothing of the save is left beside the link or beside the file.
    QCOMPARE(QDir(QFileInfo(link).absolutePath())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden),
             QStringList{QFileInfo(link).fileName()});
    QCOMPARE(QDir(env.path("dotfiles"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden),
             QStringList{"sumquill.ini"});
}

void StoreTest::storeFolderThatCannotBeMade() {
    TestEnvironment env;
    // A regular file stands where the store needs a folder, so opening the store fails while it
    // creates its folders.
    QFile blocker(env.path("config"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString message = ErrorOf([] { OpenSettingsStore(); });
    // Only the beginning and end of the message are compared; the middle is not checked.
    QVERIFY2(message.startsWith("Failed to create key ") && message.endsWith("Tarnwick Software"),
             qPrintable(message));
}

void StoreTest::failedWriteLeavesNothingPending_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full disk") << "full disk" << "No space left on device";
    QTest::newRow("read-only file") << "read-only file" << "Permission denied";
    // This reason holds a <folder> placeholder, which the test fills in once it knows the real
    // path.
    QTest::newRow("read-only folder")
        << "read-only folder"
        << "The folder \"<folder>\" cannot be written (Permission denied)";
}

// A value that did not reach the disk is dropped: the next read shows the file
// as it is, and after the file has been changed by hand the next write keeps
// the newer contents. Qt's settings cache used to keep the lost value pending
// and save it at the next read, over the hand-edited counters.
void StoreTest::failedWriteLeavesNothingPending() {
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    TestEnvironment env;
    // Gives the store a runtime folder owned by the test, so no scratch copy goes to the session's
    // real one.
    const RuntimeFolder runtime;
    const QString folder = QFileInfo(SettingsFilePath()).absolutePath();
    reason.replace("<folder>", folder);
    QVERIFY(QDir().mkpath(folder));
    // Declared before the store, so the store is destroyed first and the mount outlives it.
    std::optional<SmallDisk> disk;
    if (fault == "full disk") {
        disk.emplace(folder);
        if (!disk->mounted())
            QSKIP("mounting a small file system needs root");
    }
    auto store = OpenSettingsStore();
    // Both counters are on disk before any fault, so the failed updates have a known value to
    // leave unchanged.
    WriteSettings(*store, {{"Stats", "Correct", "1"}, {"Stats", "Wrong", "3"}});

    // For the folder row, the folder is locked rather than the file, so nothing new can be created
    // beside the settings file while the file itself stays writable.
    const QString lockedPath = fault == "read-only folder" ? folder : SettingsFilePath();
    // Saved so that the original mode can be put back once the fault is over.
    const QFile::Permissions permissions = QFile::permissions(lockedPath);
    // The file modes set in the else branch are owner read and execute only, with no write bit on
    // the locked path.
    if (disk)
        disk->fill();
    else
        QVERIFY(QFile::setPermissions(lockedPath, QFile::ReadOwner | QFile::ExeOwner));
    {
        // Root ignores file modes, so the read-only rows only fail while this guard lives. The
        // block ends before the modes are restored and the file is edited.
        const WithoutRootOverride asAUser;
        // Two clicks must fail with the same message; a value pending from the first attempt would
        // make the second differ.
        for (int click = 0; click < 2; ++click)
            QCOMPARE(ErrorOf([&] { UpdateCounter(*store, Setting::CorrectCount); }),
                     FailedToSetData("Correct") + reason);
        // Still 1, so neither failed increment can be seen by a read.
        QCOMPARE(ReadSetting(*store, "Stats", "Correct"), QStringLiteral("1"));
    }
    if (disk)
        disk->empty();
    else
        QVERIFY(QFile::setPermissions(lockedPath, permissions));

    // A hand edit made after the fault is gone; the next write must build on these values and not
    // on anything kept from the failed attempts.
    WriteSettingsFile("[Stats]\nCorrect=100\nWrong=100\n");
    QCOMPARE(ReadSetting(*store, "Stats", "Wrong"), QStringLiteral("100"));
    // Wrong goes from 100 to 101, and Correct stays at 100 rather than taking the value the failed
    // clicks would have saved.
    UpdateCounter(*store, Setting::WrongCount);
    QCOMPARE(ReadSetting(*store, "Stats", "Correct"), QStringLiteral("100"));
    QCOMPARE(ReadSetting(*store, "Stats", "Wrong"), QStringLiteral("101"));
    // Only the settings file is left: no scratch or temporary file from the failed writes, and
    // empty() has removed the filler.
    QCOMPARE(FolderEntries(folder), QStringList{QFileInfo(SettingsFilePath()).fileName()});
}

// A file far larger than any settings file is refused before it is read, and
// left as it is; so is a write that would make the file that large.
void StoreTest::oversizedFileIsRefusedUnread() {
    TestEnvironment env;
    auto store = OpenSettingsStore();
    // A small value written first, so that the checks below can show a refused write leaves it in
    // place.
    WriteSetting(*store, "Interface", "Caption", "kept");
#ifndef __SANITIZE_ADDRESS__
    // Qt writes a value this long by growing its buffer a little at a time,
    // which under AddressSanitizer takes longer than QtTest allows; the plain
    // build checks it.
    const QString tooLong(400'000, QChar(u'\u4e2d')); // three bytes each in UTF-8
    const QString grows = ErrorOf([&] { WriteSetting(*store, "Interface", "Caption", tooLong); });
    // Only the start of the message is compared; anything after it is not checked.
    QVERIFY2(
        grows.startsWith(FailedToSetData("Caption") + "The settings file would grow past 1 MiB"),
        qPrintable(grows));
    QCOMPARE(ReadSetting(*store, "Interface", "Caption"), QStringLiteral("kept"));
#endif

    // Fifty times the limit; if the limit is the 1 MiB the message names, that is 52 428 800
    // bytes. %2 in the message below reports this exact figure.
    const qint64 size = 50 * MaxSettingsFileSize;
    {
        // The file is extended in place, so the contents written above stay at its start, followed
        // by zeros.
        QFile file(SettingsFilePath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(size)); // sparse: no 50 MB written
    }
    const QString tooLarge =
        QStringLiteral("The settings file \"%1\" holds %2 bytes, far more than any settings "
                       "file of this program (at most 1 MiB)")
            .arg(SettingsFilePath())
            .arg(size);
    // Reading, writing and counting all refuse with the same size message; the two writes carry
    // the failed-write prefix in front of it.
    QCOMPARE(ErrorOf([&] { ReadSetting(*store, "Interface", "Caption"); }), tooLarge);
    QCOMPARE(ErrorOf([&] { WriteSetting(*store, "Interface", "Caption", "new"); }),
             FailedToSetData("Caption") + tooLarge);
    QCOMPARE(ErrorOf([&] { UpdateCounter(*store, Setting::CorrectCount); }),
             FailedToSetData("Correct") + tooLarge);
    // The size is unchanged, so none of the refusals truncated or rewrote the file.
    QCOMPARE(QFileInfo(SettingsFilePath()).size(), size);
}

void StoreTest::scratchFolderFollowsTheRuntimeFolder_data() {
    QTest::addColumn<QString>("fault");
    // Only the "none" row keeps the runtime folder usable while the fault lasts; every other row
    // expects the write to move beside the settings file.
    QTest::addColumn<bool>("runtimeServes"); // while the fault lasts
    QTest::newRow("none") << "none" << true;
    QTest::newRow("removed") << "removed" << false;
    QTest::newRow("not set") << "not set" << false;
    QTest::newRow("mode 0755") << "mode 0755" << false;
    QTest::newRow("mode 1777") << "mode 1777" << false;
    QTest::newRow("another user's") << "another user's" << false;
    QTest::newRow("full") << "full" << false;
}

// A counter clicked before, during and after something happens to the runtime
// folder: every click is counted, the scratch copy is edited in the runtime
// folder whenever that can serve and beside the settings file otherwise, and
// no scratch folder is left in either.
void StoreTest::scratchFolderFollowsTheRuntimeFolder() {
    QFETCH(QString, fault);
    QFETCH(bool, runtimeServes);
    TestEnvironment env;
    const RuntimeFolder runtime;
    const QString settingsFolder = QFileInfo(SettingsFilePath()).absolutePath();
    QStringList served;
    // The hook gets the folder used for each write, so served ends up with one entry per click, in
    // order.
    SetSettingsWriteHookForTesting([&](const QString& folder) { served << folder; });
    // Clears the hook even when a QCOMPARE or QSKIP returns early, so no later test calls a lambda
    // that refers to this test's finished locals.
    const auto noHook = qScopeGuard([] { SetSettingsWriteHookForTesting(nullptr); });
    auto store = OpenSettingsStore();
    // First click, made while the runtime folder is intact.
    UpdateCounter(*store, Setting::CorrectCount);

    std::optional<SmallDisk> disk;
    // Native encoding for chmod and chown, which take a C string path.
    const QByteArray native = QFile::encodeName(runtime.path());
    if (fault == "removed") {
        QVERIFY(QDir(runtime.path()).removeRecursively());
    } else if (fault == "not set") {
        qunsetenv("XDG_RUNTIME_DIR");
    } else if (fault == "mode 0755") {
        QVERIFY(::chmod(native.constData(), 0755) == 0);
    } else if (fault == "mode 1777") {
        // World-writable with the sticky bit; per the data row, the store must not use a folder in
        // this mode.
        QVERIFY(::chmod(native.constData(), 01777) == 0);
    } else if (fault == "another user's") {
        // Without root the chown fails and the row is skipped.
        if (::chown(native.constData(), 65534, 65534) != 0)
            QSKIP("giving a folder to another user needs root");
    } else if (fault == "full") {
        // The tmpfs is mounted over the runtime folder and hides that folder's own mode, so chmod
        // sets 0700 on the mount's root. That leaves lack of space as the only fault.
        disk.emplace(runtime.path());
        if (!disk->mounted())
            QSKIP("mounting a small file system needs root");
        QVERIFY(::chmod(native.constData(), 0700) == 0);
        disk->fill();
    }
    UpdateCounter(*store, Setting::CorrectCount);
    // Only the filler is on the full mount, so the failed scratch attempt there left nothing
    // behind.
    if (disk)
        QCOMPARE(FolderEntries(runtime.path()), QStringList{"filler"});
    // Unmounts before the repairs below, so the original folder shows again.
    disk.reset();

    // Put right: the runtime folder serves again.
    QVERIFY(QDir().mkpath(runtime.path()));
    // Each repair step undoes one fault and is harmless for the others: mkpath for removal, chmod
    // for the modes, chown for the owner and qputenv for the unset variable.
    QVERIFY(::chmod(native.constData(), 0700) == 0);
    // Changing a folder to its own owner needs no root, so this succeeds in rows that never ran
    // chown.
    QVERIFY(::chown(native.constData(), ::geteuid(), ::getegid()) == 0);
    qputenv("XDG_RUNTIME_DIR", native);
    UpdateCounter(*store, Setting::CorrectCount);

    // Three clicks from no count give 3, so the click made during the fault was counted as well.
    QCOMPARE(ReadSetting(*store, "Stats", "Correct"), QStringLiteral("3"));
    const QString during = runtimeServes ? runtime.path() : settingsFolder;
    // During the fault the hook reports the settings folder instead, and once the faults are
    // repaired the runtime folder is used again.
    QCOMPARE(served, QStringList({runtime.path(), during, runtime.path()}));
    QCOMPARE(FolderEntries(runtime.path()), QStringList());
    QCOMPARE(FolderEntries(settingsFolder), QStringList{QFileInfo(SettingsFilePath()).fileName()});
}

void StoreTest::fileChangedBeforeReplaceIsNotLost_data() {
    // expected joins the three values the way the test formats them below; nothing after "Wrong="
    // means that key is absent.
    QTest::addColumn<QString>("change"); // what another copy does just before the rename
    QTest::addColumn<QString>("write");  // what this copy writes
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("counter raised, file replaced")
        << "replace"
        << "counter" << QByteArray("Correct=21 Wrong=5 Caption=old");
    QTest::newRow("counter raised, file edited in place")
        << "edit in place"
        << "counter" << QByteArray("Correct=21 Wrong=5 Caption=old");
    QTest::newRow("another value set") << "replace"
                                       << "caption" << QByteArray("Correct=20 Wrong=5 Caption=new");
    // With the file gone at rename time, the store writes the values it read earlier: 10 + 1 = 11,
    // Caption still old and no Wrong.
    QTest::newRow("file removed") << "remove"
                                  << "counter" << QByteArray("Correct=11 Wrong= Caption=old");
}

// Another copy writes after this one has looked at the file and before it
// renames its new file into place (a copy that went on without the lock
// while this one was stopped): its values are kept, and the counter adds one
// to the newer count.
void StoreTest::fileChangedBeforeReplaceIsNotLost() {
    QFETCH(QString, change);
    QFETCH(QString, write);
    QFETCH(QByteArray, expected);
    TestEnvironment env;
    WriteSettingsFile("[Interface]\nCaption=old\n[Stats]\nCorrect=10\n");
    auto store = OpenSettingsStore();
    int calls = 0;
    SetSettingsWriteHookForTesting([&](const QString&) {
        // calls lets only the first hook call change the file, so any later write goes ahead
        // undisturbed.
        if (calls++ > 0)
            return;
        const QByteArray path = QFile::encodeName(SettingsFilePath());
        if (change == "remove") {
            QVERIFY(::unlink(path.constData()) == 0);
            return;
        }
        // For replace, the old file is unlinked and a new one is created with a new inode; for
        // edit in place, the same inode is truncated and rewritten.
        if (change == "replace")
            QVERIFY(::unlink(path.constData()) == 0);
        QFile file(SettingsFilePath());
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        // The counter rows expect 20 + 1 = 21, and Wrong=5 is there only because this other writer
        // put it there.
        file.write("[Interface]\nCaption=old\n[Stats]\nCorrect=20\nWrong=5\n");
    });
    const auto noHook = qScopeGuard([] { SetSettingsWriteHookForTesting(nullptr); });
    if (write == "counter")
        UpdateCounter(*store, Setting::CorrectCount);
    else
        WriteSetting(*store, "Interface", "Caption", "new");
    // Reads go through the store after the write, so expected describes the file as the store sees
    // it, not this copy's memory.
    const QByteArray stored = ("Correct=" + ReadSetting(*store, "Stats", "Correct") +
                               " Wrong=" + ReadSetting(*store, "Stats", "Wrong") +
                               " Caption=" + ReadSetting(*store, "Interface", "Caption"))
                                  .toUtf8();
    QCOMPARE(stored, expected);
    // No scratch file is left beside the settings file in any row.
    QCOMPARE(FolderEntries(QFileInfo(SettingsFilePath()).absolutePath()),
             QStringList{QFileInfo(SettingsFilePath()).fileName()});
}

void StoreTest::parseColour_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("value");
    // Names match whatever their case; clRed stands for 0x000000FF in every form tested here.
    QTest::newRow("name") << "clRed" << 0x000000FFu;
    QTest::newRow("name upper case") << "CLRED" << 0x000000FFu;
    QTest::newRow("name mixed case") << "cLrEd" << 0x000000FFu;
    // $, 0x, 0X, x and X each introduce hexadecimal digits of either case.
    QTest::newRow("dollar hex") << "$000000FF" << 0x000000FFu;
    QTest::newRow("lower-case digits") << "$000000ff" << 0x000000FFu;
    QTest::newRow("0x") << "0x000000FF" << 0x000000FFu;
    QTest::newRow("0X") << "0XfF" << 0x000000FFu;
    QTest::newRow("x") << "x000000FF" << 0x000000FFu;
    QTest::newRow("X") << "Xff" << 0x000000FFu;
    QTest::newRow("decimal") << "255" << 0x000000FFu;
    QTest::newRow("leading blanks") << "   255" << 0x000000FFu;
    QTest::newRow("plus") << "+255" << 0x000000FFu;
    QTest::newRow("blank before hex") << " $FF" << 0x000000FFu;
    // Leading zeros do not count toward the eight-digit limit that rejects $100000000.
    QTest::newRow("leading zeros beyond eight") << "$0000000000FF" << 0x000000FFu;
    // Negative values wrap to 32-bit two's complement: -1 gives 0xFFFFFFFF, and -2147483648 gives
    // 0x80000000.
    QTest::newRow("minus one") << "-1" << 0xFFFFFFFFu;
    QTest::newRow("negative hex") << "-$1" << 0xFFFFFFFFu;
    QTest::newRow("largest decimal") << "2147483647" << 0x7FFFFFFFu;
    QTest::newRow("smallest decimal") << "-2147483648" << 0x80000000u;
    QTest::newRow("system colour") << "$FF00000F" << 0xFF00000Fu;
    QTest::newRow("special name") << "clNone" << 0x1FFFFFFFu;
}

void StoreTest::parseColour() {
    QFETCH(QString, text);
    QFETCH(quint32, value);
    QCOMPARE(ParseColourText(text), value);
}

// Every row must fail with a single message that quotes the text. Trailing blanks are rejected,
// unlike the leading blanks accepted above.
void StoreTest::invalidColour_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("blank") << " ";
    QTest::newRow("trailing blank") << "255 ";
    QTest::newRow("name with blank") << "clRed ";
    QTest::newRow("unknown name") << "clRedd";
    // Decimal text must fit the signed 32-bit range, while up to eight hex digits may set the top
    // bit, as $FF00000F does in the parse rows.
    QTest::newRow("decimal too large") << "2147483648";
    QTest::newRow("decimal too small") << "-2147483649";
    QTest::newRow("nine hex digits") << "$100000000";
    QTest::newRow("prefix only") << "$";
    QTest::newRow("0x only") << "0x";
    QTest::newRow("sign only") << "-";
    QTest::newRow("letters after digits") << "12a";
    QTest::newRow("sign after prefix") << "$-1";
}

void StoreTest::invalidColour() {
    QFETCH(QString, text);
    QCOMPARE(ErrorOf([&] { ParseColourText(text); }),
             QStringLiteral("'%1' is not a valid integer value").arg(text));
}

void StoreTest::formatColour_data() {
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("black") << 0u << "clBlack";
    QTest::newRow("red") << 0x000000FFu << "clRed";
    QTest::newRow("lime") << 0x0000FF00u << "clLime";
    QTest::newRow("button face") << 0xFF00000Fu << "clBtnFace";
    // A value without a name is written as $ and eight upper-case hex digits, zero-padded.
    QTest::newRow("unnamed") << 0x00123456u << "$00123456";
    QTest::newRow("upper-case digits") << 0x00ABCDEFu << "$00ABCDEF";
    QTest::newRow("unnamed system colour") << 0xFF000019u << "$FF000019";
}

void StoreTest::formatColour() {
    QFETCH(quint32, value);
    QFETCH(QString, text);
    QCOMPARE(FormatColourText(value), text);
}

void StoreTest::colourNamesAreDistinctAndRoundTrip() {
    QSet<QString> names;
    QSet<quint32> values;
    for (const ColourName& entry : ColourNames) {
        // Names are gathered in lower case because parsing ignores case, so two names that differ
        // only in case count as one here.
        names.insert(QString::fromLatin1(entry.name).toLower());
        values.insert(entry.value);
        // Parsing each name and formatting the value must give back the same name, which fails if
        // another entry shares that value.
        QCOMPARE(FormatColourText(ParseColourText(entry.name)), QString::fromLatin1(entry.name));
    }
    // Both sets must hold 52 entries, which means 52 distinct names and 52 distinct values.
    QCOMPARE(names.size(), 52);
    QCOMPARE(values.size(), 52);
}

void StoreTest::counterUpdate_data() {
    // The test places each row's line in [Stats] above Wrong=3.
    QTest::addColumn<QByteArray>("stored"); // the line in the file, or empty for none
    QTest::addColumn<QString>("expected");
    QTest::newRow("counts up") << QByteArray("Correct=41") << "42";
    QTest::newRow("start-up default") << QByteArray("Correct=0") << "1";
    QTest::newRow("missing") << QByteArray() << "1";
    QTest::newRow("empty") << QByteArray("Correct=") << "1";
    QTest::newRow("no number") << QByteArray("Correct=seven") << "1";
    // $10 is hexadecimal 16, so one more gives 17.
    QTest::newRow("hexadecimal") << QByteArray("Correct=$10") << "17";
    // The quotes keep the leading blanks in the stored string; the update skips them and writes 9
    // + 1.
    QTest::newRow("leading blanks") << QByteArray("Correct=\"  9\"") << "10";
    // Counts are not held to 32 bits: 2147483647 + 1 is written as 2147483648.
    QTest::newRow("past 32 bits") << QByteArray("Correct=2147483647") << "2147483648";
    QTest::newRow("keeps counting") << QByteArray("Correct=2147483648") << "2147483649";
    QTest::newRow("negative") << QByteArray("Correct=-5") << "-4";
    // One past the largest signed 64-bit value. Like a missing, empty, typed or list value, a
    // count that cannot be read restarts at 1.
    QTest::newRow("beyond 64 bits") << QByteArray("Correct=9223372036854775808") << "1";
    QTest::newRow("other type") << QByteArray("Correct=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)")
                                << "1";
    QTest::newRow("list") << QByteArray("Correct=4, 5") << "1";
}

void StoreTest::counterUpdate() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, expected);
    TestEnvironment env;
    WriteSettingsFile("[Stats]\n" + stored + "\nWrong=3\n");
    auto store = OpenSettingsStore();
    UpdateCounter(*store, Setting::CorrectCount);
    QCOMPARE(ReadSetting(*store, "Stats", "Correct"), expected);
    // The other counter in the section is left as it was.
    QCOMPARE(ReadSetting(*store, "Stats", "Wrong"), QStringLiteral("3"));
}

// QCoreApplication is enough, since none of these tests opens a window.
QTEST_GUILESS_MAIN(StoreTest)
#include "test_store.moc"
