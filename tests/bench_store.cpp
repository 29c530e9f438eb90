#include "SettingsStore.h"
#include "Startup.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QtTest>

// What the settings store costs: one read, one write (which reaches the disk
// before it returns), and the whole start-up pass on a new and a seeded store.
class StoreBench : public QObject {
    Q_OBJECT

private slots:
    void readSetting() {
        TestEnvironment env;
        auto store = PrepareSettingsStore(env.programDirectory());
        QBENCHMARK {
            ReadSetting(*store, "Interface", "Play Sounds");
        }
    }
    void writeSetting() {
        TestEnvironment env;
        auto store = PrepareSettingsStore(env.programDirectory());
        int n = 0;
        QBENCHMARK {
            WriteSetting(*store, "Stats", "Correct", QString::number(++n));
        }
    }
    void startUpOnNewStore() {
        TestEnvironment env;
        QBENCHMARK {
            QFile::remove(SettingsFilePath());
            PrepareSettingsStore(env.programDirectory());
        }
    }
    void startUpOnSeededStore() {
        TestEnvironment env;
        PrepareSettingsStore(env.programDirectory());
        QBENCHMARK {
            PrepareSettingsStore(env.programDirectory());
        }
    }
};

QTEST_GUILESS_MAIN(StoreBench)
#include "bench_store.moc"
