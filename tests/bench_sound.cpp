// How quickly the player answers: the time PlayThroughAudioOutput() takes on the GUI
// thread, and the time from the call until the sound reaches the sink, for a
// short file and a ten-minute one. Needs the private PulseAudio that
// ./build.sh test starts (a null sink named "null"); run by hand.
#include "SoundOutput.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <sndfile.h>

namespace {
// Sample rate of the tone files. The parec recording's --rate argument repeats the same number,
// and MeasureOnce uses it to turn sample counts into milliseconds, so the two must agree.
constexpr int kRate = 44100;

// Writes a mono 16-bit WAV holding a 440 Hz sine at half amplitude. Only whole seconds are
// written: 600 gives ten minutes, while 1.5 would give one second. Returns false if the file
// cannot be opened or if closing it reports an error.
bool WriteTone(const QString& path, double seconds) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    // One second of samples (44100 frames) is computed once and then written whole, once per
    // second of the tone.
    std::vector<float> chunk(kRate);
    for (int i = 0; i < kRate; ++i)
        chunk[size_t(i)] = float(0.5 * std::sin(2 * std::numbers::pi * 440 * i / kRate));
    for (int s = 0; s < int(seconds); ++s)
        sf_writef_float(file, chunk.data(), kRate);
    return sf_close(file) == 0;
}

// Results gathered over repeated runs of one file: each run's call time and first-sound time in
// milliseconds, and the worst event-loop gap seen across all runs.
struct Figures {
    std::vector<double> callMs;
    std::vector<double> firstSoundMs;
    double longestStallMs = 0;
};

// Takes the vector by value, so sorting leaves the caller's data alone. With an even count it
// returns the upper middle value, so {1,2,3,4} gives 3. An empty vector gives 0.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double Max(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// Plays the file once while the null sink's monitor is recorded, and notes when
// the first loud sample arrives; the monitor's own delay (about 10 ms) is included.
void MeasureOnce(const QString& path, Figures& figures) {
    QProcess parec;
    parec.start(QStringLiteral("parec"),
                {QStringLiteral("--device=null.monitor"), QStringLiteral("--raw"),
                 QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                 QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=10")});
    // The recorder has to be streaming before the clock starts. Its first output is read and
    // discarded, so stale bytes are never checked for sound.
    QVERIFY(parec.waitForStarted(5000) && parec.waitForReadyRead(5000));
    parec.readAllStandardOutput();

    QElapsedTimer clock;
    double heardMs = -1;
    double lastTick = 0;
    double stall = 0;
    // Fires every 1 ms when the loop is free. Each tick keeps the largest gap since the previous
    // tick, so a long gap means the GUI thread was busy.
    QTimer ticker; // how long the event loop goes without a turn
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        stall = std::max(stall, now - lastTick);
        lastTick = now;
    });
    // Reads mono s16le samples, and the first one whose magnitude exceeds 1000 marks the sound. It
    // is back-dated by the samples from it to the end of its chunk. For example, a 4410-sample
    // chunk arriving at 120 ms, loud from index 0, gives 120 − 4410·1000/44100 = 20 ms. Once
    // heardMs is set, later chunks change nothing.
    QObject::connect(&parec, &QProcess::readyReadStandardOutput, [&] {
        const double arrived = double(clock.nsecsElapsed()) / 1e6;
        const QByteArray bytes = parec.readAllStandardOutput();
        const auto* samples = reinterpret_cast<const qint16*>(bytes.constData());
        const qsizetype count = bytes.size() / 2;
        for (qsizetype i = 0; i < count && heardMs < 0; ++i)
            if (std::abs(samples[i]) > 1000)
                heardMs = arrived - double(count - i) * 1000.0 / kRate;
    });

    clock.start();
    ticker.start(1);
    PlayThroughAudioOutput(path);
    // callMs covers only the blocking call itself, because the clock starts just before it.
    figures.callMs.push_back(double(clock.nsecsElapsed()) / 1e6);
    // Resets the tick reference after the call, so the call's own duration is not counted again as
    // a stall.
    lastTick = double(clock.nsecsElapsed()) / 1e6;
    // Spins the event loop, which is what lets the ticker and parec's signal run. On failure it
    // returns from MeasureOnce only, and latency notices the failure through currentTestFailed.
    QTRY_VERIFY_WITH_TIMEOUT(heardMs >= 0, 5000);
    figures.firstSoundMs.push_back(heardMs);
    // Keeps the loop turning for a further 300 ms, so stalls just after the sound starts are
    // caught too.
    QTest::qWait(300);
    figures.longestStallMs = std::max(figures.longestStallMs, stall);
    parec.terminate();
    parec.waitForFinished(5000);
}
} // namespace

class Bench : public QObject {
    Q_OBJECT
private slots:
    // Skips the whole suite if pactl info fails or takes more than 5 s. Otherwise it writes both
    // tone files once into dir_ for every row, and reports how long the ten-minute file took to
    // write.
    void initTestCase() {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
        if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0)
            QSKIP("No audio server: start the private PulseAudio as ./build.sh test does.");
        QVERIFY(WriteTone(dir_.filePath(QStringLiteral("short.wav")), 1));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(WriteTone(dir_.filePath(QStringLiteral("long.wav")), 600));
        qInfo("wrote a ten-minute WAV in %lld ms", clock.elapsed());
    }

    void latency_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("short (1 s)") << QStringLiteral("short.wav");
        QTest::newRow("long (10 min)") << QStringLiteral("long.wav");
    }

    void latency() {
        QFETCH(QString, name);
        Figures figures;
        // Fifteen runs per file. Stops at the first failure, so nothing further is measured, and
        // callMs is printed only when every run has added to it.
        for (int i = 0; i < 15; ++i) {
            MeasureOnce(dir_.filePath(name), figures);
            if (QTest::currentTestFailed())
                return;
        }
        qInfo("%s: call on the GUI thread median %.3f ms, max %.3f ms (first call %.3f ms)",
              qPrintable(name), Median(figures.callMs), Max(figures.callMs), figures.callMs[0]);
        qInfo("%s: call to first sound at the sink median %.1f ms, max %.1f ms", qPrintable(name),
              Median(figures.firstSoundMs), Max(figures.firstSoundMs));
        qInfo("%s: longest event-loop stall while starting %.1f ms", qPrintable(name),
              figures.longestStallMs);
    }

private:
    // Holds the tone files, which are removed when the Bench object goes.
    QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(Bench)
#include "bench_sound.moc"
