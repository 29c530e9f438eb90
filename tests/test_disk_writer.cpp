// The disk writer: its jobs in order on a thread of their own, settings
// queued on it read back before they are written, failures told once, a quit
// that runs what is queued, and a kill that keeps every acknowledged write.

#include "DiskWriter.h"
#include "SettingsStore.h"
#include "SettingsTable.h"
#include "SettingsWrites.h"
#include "TestEnvironment.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <future>
#include <thread>

namespace {

// Holds the writer inside a job until released, so that what is posted
// meanwhile stays queued.
class Blocker {
public:
    explicit Blocker(DiskWriter& writer) {
        writer.post([future = Released.get_future().share()] { future.wait(); });
    }
    ~Blocker() { release(); }
    void release() {
        if (!Done) {
            Done = true;
            Released.set_value();
        }
    }

private:
    std::promise<void> Released;
    bool Done = false;
};

qint64 StoredCount(SettingsStore& store) {
    return ReadSetting(store, Setting::CorrectCount).toLongLong();
}

// A program that counts right answers through its writer as fast as it can
// and prints the number of each count once the writer has written it.
int CountingChild() {
    DiskWriter writer;
    SetProgramDiskWriter(&writer);
    auto store = OpenSettingsStore();
    for (quint64 n = 1;; ++n) {
        CountAnswer(*store, Setting::CorrectCount);
        const quint64 ticket = writer.post([n] {
            std::printf("%llu\n", static_cast<unsigned long long>(n));
            std::fflush(stdout);
        });
        // A few writes in flight, as quick clicks leave them.
        if (ticket > 8)
            writer.waitFor(ticket - 8);
    }
}

} // namespace

class DiskWriterTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        SetProgramDiskWriter(nullptr);
        SetWriteFailureReporter(nullptr);
    }

    void jobsRunInOrderOnOneThreadOfTheirOwn() {
        constexpr int count = 3000;
        std::vector<int> order;
        std::vector<std::thread::id> threads;
        {
            DiskWriter writer;
            for (int i = 0; i < count; ++i)
                writer.post([&, i] {
                    order.push_back(i);
                    threads.push_back(std::this_thread::get_id());
                });
            QVERIFY(writer.drain());
            QCOMPARE(int(order.size()), count);
        }
        for (int i = 0; i < count; ++i)
            QCOMPARE(order[size_t(i)], i);
        QVERIFY(threads.front() != std::this_thread::get_id());
        QVERIFY(std::all_of(threads.begin(), threads.end(),
                            [&](std::thread::id id) { return id == threads.front(); }));
    }

    // What OK stores is what the windows read at once, while the disk is
    // still busy; once written the file holds it and nothing stays pending.
    void queuedValuesAreReadBeforeTheyAreWritten() {
        TestEnvironment env;
        auto store = OpenSettingsStore();
        WriteSetting(*store, Setting::Caption, QStringLiteral("Before"));
        DiskWriter writer;
        SetProgramDiskWriter(&writer);
        Blocker blocker(writer);
        StoreSettings(
            *store,
            {{SectionOf(Setting::Caption), NameOf(Setting::Caption), QStringLiteral("After")},
             {SectionOf(Setting::PlaySounds), NameOf(Setting::PlaySounds), QStringLiteral("No")}});
        QCOMPARE(ReadSetting(*store, Setting::Caption), QStringLiteral("After"));
        QVERIFY(!SwitchIsOn(*store, Setting::PlaySounds));
        // Another handle on the same file sees it too; the file does not yet.
        SettingsStore other(store->filePath());
        QCOMPARE(ReadSetting(other, Setting::Caption), QStringLiteral("After"));
        QCOMPARE(ReadSetting(other, SectionOf(Setting::Caption), NameOf(Setting::Caption)),
                 QStringLiteral("Before"));
        blocker.release();
        QVERIFY(writer.drain());
        QCOMPARE(ReadSetting(*store, SectionOf(Setting::Caption), NameOf(Setting::Caption)),
                 QStringLiteral("After"));
        QCOMPARE(PendingSetting(store->filePath(), SectionOf(Setting::Caption),
                                NameOf(Setting::Caption)),
                 std::nullopt);
    }

    // Writes that fail on the writer reach the GUI thread with the store's
    // own words, each once while it is being told; nothing stays pending.
    void failuresAreToldOnceAndLeaveNothingPending() {
        TestEnvironment env;
        auto store = OpenSettingsStore();
        QStringList told;
        SetWriteFailureReporter([&](const QString& message) { told << message; });
        DiskWriter writer;
        SetProgramDiskWriter(&writer);
        Blocker blocker(writer);
        StoreSettings(*store, {{SectionOf(Setting::Caption), NameOf(Setting::Caption),
                                QStringLiteral("Lost")}});
        for (int i = 0; i < 3; ++i)
            CountAnswer(*store, Setting::CorrectCount);
        QFile::remove(store->filePath());
        QVERIFY(QDir().mkpath(store->filePath())); // a folder where the file was
        blocker.release();
        QVERIFY(writer.drain());
        QCoreApplication::processEvents();
        QCOMPARE(told.size(), 2);
        QVERIFY2(told[0].startsWith(QStringLiteral("Failed to set data for 'Caption'")),
                 qPrintable(told[0]));
        QVERIFY2(told[1].startsWith(QStringLiteral("Failed to set data for 'Correct'")),
                 qPrintable(told[1]));
        QCOMPARE(ReadSetting(*store, Setting::Caption), QString());
    }

    // Quitting waits for the queue: every counted click is on disk.
    void finishingRunsEverythingQueued() {
        TestEnvironment env;
        auto store = OpenSettingsStore();
        {
            DiskWriter writer;
            SetProgramDiskWriter(&writer);
            Blocker blocker(writer);
            for (int i = 0; i < 25; ++i)
                CountAnswer(*store, Setting::CorrectCount);
            QCOMPARE(StoredCount(*store), 0);
            blocker.release();
            writer.finish();
            // After its end a write runs at once on the caller's thread.
            CountAnswer(*store, Setting::CorrectCount);
            QCOMPARE(StoredCount(*store), 26);
        }
    }

    // A process killed at random moments while it counts keeps every count
    // its writer acknowledged, and the file always parses.
    void aKillKeepsEveryAcknowledgedWrite() {
        TestEnvironment env;
        auto store = OpenSettingsStore();
        for (int round = 0; round < 6; ++round) {
            const qint64 before = StoredCount(*store);
            QProcess child;
            QProcessEnvironment childEnv = QProcessEnvironment::systemEnvironment();
            childEnv.insert(QStringLiteral("SUMQUILL_COUNTING_CHILD"), QStringLiteral("1"));
            child.setProcessEnvironment(childEnv);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child.waitForStarted());
            const int stopAfter = QRandomGenerator::global()->bounded(3, 60);
            qint64 acknowledged = 0;
            QByteArray out;
            while (acknowledged < stopAfter && child.state() == QProcess::Running) {
                child.waitForReadyRead(10000);
                out += child.readAllStandardOutput();
                while (out.contains('\n')) {
                    const qsizetype end = out.indexOf('\n');
                    acknowledged = out.left(end).toLongLong();
                    out.remove(0, end + 1);
                }
            }
            ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished();
            out += child.readAllStandardOutput();
            for (const QByteArray& line : out.split('\n'))
                if (!line.isEmpty())
                    acknowledged = line.toLongLong();
            QVERIFY2(acknowledged >= stopAfter, "the child stopped by itself");
            const qint64 after = StoredCount(*store);
            QVERIFY2(after - before >= acknowledged,
                     qPrintable(QStringLiteral("round %1: %2 acknowledged, %3 stored")
                                    .arg(round)
                                    .arg(acknowledged)
                                    .arg(after - before)));
            // Never more than were posted: at most the few in flight.
            QVERIFY(after - before <= acknowledged + 9);
        }
    }
};

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("SUMQUILL_COUNTING_CHILD"))
        return CountingChild();
    DiskWriterTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_disk_writer.moc"
