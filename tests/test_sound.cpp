/*
 * Tests how sound files are decoded, converted and played, mostly by recording the null sink's
 * monitor while a sound plays and asking Heard for a tone, its length and how much of that time it
 * filled. Sample-level checks on the shipped sounds and on SampleConverter run without a server.
 * Playback checks are skipped through REQUIRE_SERVER when initTestCase found no server.
 * initTestCase also writes the ten-minute longFile_, which newSoundCutsOffTheOld and
 * quitsCleanly_data reuse. Some checks run this same binary as a child, through kPlayAndQuit, or
 * start the built program itself, and judge how it ends or what it plays.
 */
#include "SoundOutput.h"
#include "SoundPlayer.h"
#include "SoundRecording.h"
#include "SoundStream.h"
#include "SoundSynth.h"
#include "Startup.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <QtTest>
#include <atomic>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <numbers>
#include <optional>
#include <sndfile.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// Expands to a bare if with no braces, so a use followed by an else would bind that else to this
// if; QSKIP returns from the calling test function.
#define REQUIRE_SERVER()                                                                           \
    if (!serverAnswers_)                                                                           \
        QSKIP("No PulseAudio server with a sink named \"null\"; ./build.sh test starts one.");

// Runs this test binary as a small program that plays one sound and quits.
constexpr char kPlayAndQuit[] = "--play-and-quit";

// Child mode: argv[2] is the sound file and argv[3] the milliseconds before the application quits,
// so a 0 quits on the first pass of the event loop while the sound is still being set up.
int PlayAndQuit(int argc, char** argv) {
    QApplication app(argc, argv);
    PlayThroughAudioOutput(QString::fromLocal8Bit(argv[2]));
    // A non-numeric argv[3] converts to 0 and quits at once.
    QTimer::singleShot(QByteArray(argv[3]).toInt(), &app, &QCoreApplication::quit);
    return app.exec();
}
} // namespace

class SoundTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void recorderFakeRecordsAndPlaysNothing();
    void generatedSoundIsWholesome_data();
    void generatedSoundIsWholesome();
    void converterKeepsLengthAndPitch_data();
    void converterKeepsLengthAndPitch();
    void converterTurnsNotANumberIntoSilence();
    void fileIsHeardWhole_data();
    void fileIsHeardWhole();
    void manySoundsLeaveTheSinkWhole();
    void newSoundCutsOffTheOld_data();
    void newSoundCutsOffTheOld();
    void unplayableFilePlaysTheDefault_data();
    void unplayableFilePlaysTheDefault();
    void fifoPlaysTheDefaultAndIsNeverOpened();
    void absurdHeaderPlaysTheDefault_data();
    void absurdHeaderPlaysTheDefault();
    void damagedFilePlaysWhatItHolds_data();
    void damagedFilePlaysWhatItHolds();
    void quitsCleanly_data();
    void quitsCleanly();
    void programPlaysItsFirstSound_data();
    void programPlaysItsFirstSound();

private:
    TestEnvironment environment_;
    // Set once in initTestCase and read by REQUIRE_SERVER in every test that listens.
    bool serverAnswers_ = false;
    // Written once and shared, so the ten-minute tone is not regenerated for each row.
    QString longFile_;
};

void SoundTest::initTestCase() {
    serverAnswers_ = ServerAnswers();
    if (!serverAnswers_)
        qWarning("No PulseAudio server with a null sink: the tests that listen are skipped.");
    // Ten minutes: far more than anyone would wait for a decode to finish.
    longFile_ = environment_.path(QStringLiteral("long.wav"));
    // 600 seconds of 440 Hz, long enough that decoding cannot finish during any test.
    WriteTone(longFile_, 600, 440);
}

// With a recorder set, PlaySoundFile only hands each path over, including a path that does not
// exist, and the order of calls is kept; the recorder is cleared before the comparison so a
// failing QCOMPARE cannot leave it set for later tests.
void SoundTest::recorderFakeRecordsAndPlaysNothing() {
    const QString tone = environment_.path(QStringLiteral("fake.wav"));
    WriteTone(tone, 0.5, 440);
    QStringList asked;
    SetSoundRecorderForTesting([&asked](const QString& path) { asked << path; });
    MonitorRecording recording;
    // Without a server only the recorded paths are compared; the silence check needs the monitor.
    const bool listening = serverAnswers_ && recording.start();
    PlaySoundFile(tone);
    PlaySoundFile(QStringLiteral("no such file.wav"));
    SetSoundRecorderForTesting(nullptr);
    QCOMPARE(asked, QStringList({tone, QStringLiteral("no such file.wav")}));
    if (listening) {
        const auto heard = Heard(recording.stopAfter(800));
        QVERIFY2(!heard, qPrintable(Describe(heard)));
    }
}

void SoundTest::generatedSoundIsWholesome_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("longest");
    QTest::newRow("whoosh") << "wind.wav" << 1.0;
    for (const char* name :
         {"elevator.wav", "fall.wav", "wrong.wav", "correct.wav", "next.wav", "nose.wav"})
        QTest::newRow(name) << name << 0.8;
}

void SoundTest::generatedSoundIsWholesome() {
    QFETCH(QString, name);
    QFETCH(double, longest);
    const QByteArray path = QFile::encodeName(QStringLiteral(SUMQUILL_SOUND_DIR "/") + name);
    SF_INFO info{};
    SNDFILE* file = sf_open(path.constData(), SFM_READ, &info);
    QVERIFY2(file, sf_strerror(nullptr));
    // libsndfile reads interleaved frames, so the buffer holds frames × channels floats.
    std::vector<float> samples(size_t(info.frames * info.channels));
    QCOMPARE(sf_readf_float(file, samples.data(), info.frames), info.frames);
    sf_close(file);

    QVERIFY(info.frames > 0);
    // The length in seconds is frames over rate; for example, 44100 frames at 44100 Hz is 1.0 s.
    QVERIFY2(double(info.frames) / info.samplerate <= longest, "too long");
    float peak = 0;
    for (float s : samples)
        peak = std::max(peak, std::abs(s));
    QVERIFY2(peak > 0.2f, "nearly silent");
    QVERIFY2(peak < 0.99f, "clipped");
    // Starts at once: heard within the first 10 ms, from a near-silent first sample.
    const auto tenMs = size_t(info.samplerate / 100 * info.channels);
    QVERIFY2(std::any_of(samples.begin(), samples.begin() + qsizetype(tenMs),
                         [](float s) { return std::abs(s) > 0.01f; }),
             "late start");
    QVERIFY2(std::abs(samples.front()) < 0.02f, "clicks at the start");
    // The end has a tighter bound than the start, which only has to begin near silence and rise
    // within 10 ms.
    QVERIFY2(std::abs(samples.back()) < 0.002f, "clicks at the end");
}

void SoundTest::converterKeepsLengthAndPitch_data() {
    QTest::addColumn<int>("inRate");
    QTest::addColumn<int>("inChannels");
    QTest::addColumn<int>("outRate");
    QTest::addColumn<int>("outChannels");
    QTest::newRow("8000 mono to 44100 stereo") << 8000 << 1 << 44100 << 2;
    QTest::newRow("48000 stereo to 44100 mono") << 48000 << 2 << 44100 << 1;
    QTest::newRow("96000 six channels to 44100 stereo") << 96000 << 6 << 44100 << 2;
}

// Every file goes through it; these are checked sample by sample, which the
// null sink's monitor cannot do.
void SoundTest::converterKeepsLengthAndPitch() {
    QFETCH(int, inRate);
    QFETCH(int, inChannels);
    QFETCH(int, outRate);
    QFETCH(int, outChannels);
    const PcmFormat out{outRate, outChannels};
    SampleConverter converter(inRate, inChannels, outRate, outChannels);
    // One second of 440 Hz, fed in uneven chunks as the decoder would.
    std::vector<float> frames(size_t(inRate * inChannels));
    // Every channel gets the same sine, so any channel read back must carry 440 Hz.
    for (int i = 0; i < inRate; ++i)
        for (int c = 0; c < inChannels; ++c)
            frames[size_t(i * inChannels + c)] =
                float(0.5 * std::sin(2 * std::numbers::pi * 440 * i / inRate));
    QByteArray bytes;
    // Chunks grow by 777 frames: 1000, 1777, 2554, … At 8000 Hz input the fourth chunk would be
    // 3331 frames, but std::min cuts it to the 2669 frames left.
    for (qsizetype done = 0, chunk = 1000; done < inRate; done += chunk, chunk += 777)
        bytes += converter.convert(frames.data() + done * inChannels,
                                   std::min<qsizetype>(chunk, inRate - done));

    const qsizetype outFrames = bytes.size() / out.bytesPerFrame();
    // The last input frame's worth may wait for a next chunk that never comes.
    QVERIFY2(std::abs(outFrames - outRate) <= outRate / inRate + 1,
             qPrintable(QString::number(outFrames)));
    std::vector<qint16> first(static_cast<size_t>(outFrames));
    // Only the first channel of each output frame is read, as 16-bit little-endian.
    for (qsizetype i = 0; i < outFrames; ++i)
        first[size_t(i)] = qFromLittleEndian<qint16>(bytes.constData() + i * out.bytesPerFrame());
    // Strong at 440 Hz and nearly nothing at 660 Hz: the rate change kept the pitch.
    QVERIFY(ToneLevel(first, 0, first.size(), 440) > 15000);
    QVERIFY(ToneLevel(first, 0, first.size(), 660) < 300);
}

// A float file may hold NaN and infinities; they must become samples, not
// undefined behaviour.
void SoundTest::converterTurnsNotANumberIntoSilence() {
    // Same rate and one channel on both sides, so each input float maps to exactly one 16-bit
    // output sample.
    SampleConverter converter(kRate, 1, kRate, 1);
    const float frames[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 0.5f};
    const QByteArray bytes = converter.convert(frames, 4);
    // Four mono frames of two bytes each.
    QCOMPARE(bytes.size(), 8);
    QCOMPARE(qFromLittleEndian<qint16>(bytes.constData()), qint16(0));
    // Infinities clamp to full scale, ±32767, not to -32768; 0.5 maps to 16384.
    QCOMPARE(qFromLittleEndian<qint16>(bytes.constData() + 2), qint16(32767));
    QCOMPARE(qFromLittleEndian<qint16>(bytes.constData() + 4), qint16(-32767));
    QCOMPARE(qFromLittleEndian<qint16>(bytes.constData() + 6), qint16(16384));
}

void SoundTest::fileIsHeardWhole_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::newRow("one second, 16-bit") << 1.0 << int(SF_FORMAT_PCM_16) << kRate << 1;
    // Shorter than the buffer the audio server holds ahead.
    QTest::newRow("a tenth of a second") << 0.1 << int(SF_FORMAT_PCM_16) << kRate << 1;
    QTest::newRow("float, stereo, 48 kHz") << 0.5 << int(SF_FORMAT_FLOAT) << 48000 << 2;
    QTest::newRow("A-law, 8 kHz") << 0.3 << int(SF_FORMAT_ALAW) << 8000 << 1;
    QTest::newRow("IMA ADPCM, 22.05 kHz") << 0.4 << int(SF_FORMAT_IMA_ADPCM) << 22050 << 1;
    QTest::newRow("24-bit, 22.05 kHz, stereo") << 0.4 << int(SF_FORMAT_PCM_24) << 22050 << 2;
    QTest::newRow("8-bit") << 0.3 << int(SF_FORMAT_PCM_U8) << 11025 << 1;
    QTest::newRow("96 kHz, six channels") << 0.4 << int(SF_FORMAT_PCM_16) << 96000 << 6;
}

void SoundTest::fileIsHeardWhole() {
    REQUIRE_SERVER();
    QFETCH(double, seconds);
    QFETCH(int, format);
    QFETCH(int, rate);
    QFETCH(int, channels);
    const QString path = environment_.path(QStringLiteral("whole.wav"));
    WriteTone(path, seconds, 440, format, rate, channels);

    MonitorRecording recording;
    QVERIFY(recording.start());
    PlayThroughAudioOutput(path);
    // The recording runs the sound's length plus 1.5 s; the tenth-of-a-second row waits 1600 ms.
    const auto samples = recording.stopAfter(int(seconds * 1000) + 1500);
    const auto heard = Heard(samples);
    const auto tone = Heard(samples, 440.0);
    QVERIFY2(heard && tone, qPrintable(Describe(heard)));
    // The tone must be heard within 60 ms of its written length and fill over 95% of that span.
    QVERIFY2(std::abs(heard->length() - seconds) <= 0.06, qPrintable(Describe(heard)));
    QVERIFY2(heard->covered > 0.95, qPrintable(Describe(heard)));
    QVERIFY2(!Heard(samples, kDefaultDingHz), "the default sound was played");
}

// Every sound opens a new stream on the same sink; the fortieth must play as
// smoothly as the first.
void SoundTest::manySoundsLeaveTheSinkWhole() {
    REQUIRE_SERVER();
    const QString blip = environment_.path(QStringLiteral("blip.wav"));
    WriteTone(blip, 0.05, 660);
    const QString tone = environment_.path(QStringLiteral("tone.wav"));
    WriteTone(tone, 1.0, 440);
    // Each 50 ms blip is followed by only a 20 ms wait, so new streams are opened while earlier
    // ones may still be playing.
    for (int i = 0; i < 40; ++i) {
        PlayThroughAudioOutput(blip);
        QTest::qWait(20);
    }
    // Lets the last blip end before recording, so only the 1 s tone is measured.
    QTest::qWait(400);

    MonitorRecording recording;
    QVERIFY(recording.start());
    PlayThroughAudioOutput(tone);
    const auto heard = Heard(recording.stopAfter(2200), 440.0);
    QVERIFY2(heard, "nothing was heard");
    QVERIFY2(std::abs(heard->length() - 1.0) <= 0.06, qPrintable(Describe(heard)));
    QVERIFY2(heard->covered > 0.95, qPrintable(Describe(heard)));
}

void SoundTest::newSoundCutsOffTheOld_data() {
    QTest::addColumn<int>("delay");
    // Before the first sound has even begun, while it plays, and once its
    // decoder has had to wait for playback to catch up.
    QTest::newRow("at once") << 0;
    QTest::newRow("after 0.4 s") << 400;
    QTest::newRow("after 4 s") << 4000;
}

void SoundTest::newSoundCutsOffTheOld() {
    REQUIRE_SERVER();
    QFETCH(int, delay);
    const QString second = environment_.path(QStringLiteral("second.wav"));
    WriteTone(second, 0.5, 660);

    MonitorRecording recording;
    QVERIFY(recording.start());
    PlayThroughAudioOutput(longFile_);
    // A 4000 ms wait gives the ten-minute decode time to fill ahead and wait for playback.
    QTest::qWait(delay);
    PlayThroughAudioOutput(second);
    const auto samples = recording.stopAfter(2000);

    const auto first = Heard(samples, 440.0);
    const auto next = Heard(samples, 660.0);
    QVERIFY2(next, "the second sound was not heard");
    QVERIFY2(std::abs(next->length() - 0.5) <= 0.06, qPrintable(Describe(next)));
    // With no wait the first sound must never reach the sink; otherwise it must stop within 40 ms
    // of the second starting, having played about as long as the wait (for example 4 s ± 0.15 s).
    if (delay == 0) {
        QVERIFY2(!first, qPrintable(Describe(first)));
    } else {
        QVERIFY2(first, "the first sound was not heard");
        QVERIFY2(first->covered > 0.95, qPrintable(Describe(first)));
        QVERIFY2(first->end <= next->start + 0.04,
                 qPrintable(Describe(first) + " then " + Describe(next)));
        QVERIFY2(std::abs(first->length() - delay / 1000.0) <= 0.15, qPrintable(Describe(first)));
    }
    // The loudest sound of any pitch must not outlast the second sound by more than 40 ms.
    const auto heard = Heard(samples);
    QVERIFY2(heard->end <= next->end + 0.04, "something was heard after the second sound");
}

void SoundTest::unplayableFilePlaysTheDefault_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // written to name unless null
    const QByteArray wav = WavBytes(0.5, 440);
    QTest::newRow("missing") << "missing.wav" << QByteArray();
    // An empty name gives a null path, not a file in the environment folder.
    QTest::newRow("empty path") << "" << QByteArray();
    QTest::newRow("a directory") << "." << QByteArray();
    QTest::newRow("not a sound") << "words.wav" << QByteArray("Hello, this is plain text.\n");
    // QByteArray("") is empty but not null, so an empty file is written, unlike the rows above.
    QTest::newRow("empty file") << "empty.wav" << QByteArray("");
    QTest::newRow("header cut short") << "short.wav" << wav.left(30);
    QTest::newRow("no frames") << "silent.wav" << WavBytes(0, 440);
}

void SoundTest::unplayableFilePlaysTheDefault() {
    REQUIRE_SERVER();
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = name.isEmpty() ? QString() : environment_.path(name);
    if (!bytes.isNull())
        WriteBytes(path, bytes);

    MonitorRecording recording;
    QVERIFY(recording.start());
    PlayThroughAudioOutput(path);
    const auto samples = recording.stopAfter(1200);
    const auto heard = Heard(samples);
    QVERIFY2(Heard(samples, kDefaultDingHz), qPrintable(Describe(heard)));
    // The default ding is short, so anything of half a second or more is the file itself.
    QVERIFY2(heard->length() < 0.5, qPrintable(Describe(heard)));
}

// Everything the decoder gives for a path, without an audio server.
QByteArray Decoded(const QString& path) {
    // Decodes in its own thread and drains the stream here, sleeping 1 ms whenever nothing is
    // ready, until the stream reports its end; the join comes before returning, because the thread
    // holds references to the stream and the path.
    SoundStream stream;
    std::thread decoder([&stream, &path] { DecodeSound(path, stream, [] {}); });
    QByteArray all;
    char chunk[4096];
    while (!stream.atEnd()) {
        const qint64 size = stream.read(chunk, sizeof chunk);
        all.append(chunk, size);
        if (size == 0)
            QThread::msleep(1);
    }
    decoder.join();
    return all;
}

// Neither our reader nor libsndfile opens a FIFO, even for a moment: a program
// waiting to write into it stays waiting, and the default sound plays.
void SoundTest::fifoPlaysTheDefaultAndIsNeverOpened() {
    // A writer opening a FIFO blocks until some reader opens it, so the flag set after open shows
    // whether the decoder ever opened the file.
    const QString fifo = environment_.path(QStringLiteral("waiting.wav"));
    const QByteArray name = QFile::encodeName(fifo);
    QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    std::atomic<bool> released = false;
    std::thread writer([&name, &released] {
        const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
        released = true;
        if (fd >= 0)
            ::close(fd);
    });
    // Time for the writer to reach its open; should it not have, the test
    // cannot fail for that.
    QThread::msleep(200);

    // An empty path decodes to the default sound, giving the exact bytes the FIFO must produce.
    const QByteArray ding = Decoded(QString());
    QVERIFY(!ding.isEmpty());
    QCOMPARE(Decoded(fifo), ding);
    // Gives a writer released by the decoder time to store its flag before the flag is read.
    QThread::msleep(100);
    const bool releasedByUs = released;

    // Lets the writer go.
    const int reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    ::close(reader);
    QVERIFY2(!releasedByUs, "the FIFO was opened, which released its writer");
}

void SoundTest::absurdHeaderPlaysTheDefault_data() {
    QTest::addColumn<quint32>("rate");
    QTest::addColumn<quint16>("channels");
    // 1 to 10 Hz once brought the whole program down inside the audio layer.
    QTest::newRow("1 Hz") << 1u << quint16(1);
    QTest::newRow("10 Hz") << 10u << quint16(1);
    // kLowestSampleRate and kHighestSampleRate bound the accepted rates; these rows sit one step
    // outside them.
    QTest::newRow("just below the lowest rate") << quint32(kLowestSampleRate - 1) << quint16(1);
    QTest::newRow("no rate") << 0u << quint16(1);
    QTest::newRow("just above the highest rate") << quint32(kHighestSampleRate + 1) << quint16(1);
    // Largest value a 32-bit rate field holds.
    QTest::newRow("largest rate") << 0xFFFFFFFFu << quint16(1);
    QTest::newRow("no channels") << quint32(kRate) << quint16(0);
    QTest::newRow("one channel too many") << quint32(kRate) << quint16(kMostChannels + 1);
    QTest::newRow("a thousand channels") << quint32(kRate) << quint16(1000);
    QTest::newRow("65535 channels") << quint32(kRate) << quint16(65535);
    QTest::newRow("1 Hz and 65535 channels") << 1u << quint16(65535);
}

// A header whose rate or channel count no sound has: the default sound, at
// once, and the player goes on as ever.
void SoundTest::absurdHeaderPlaysTheDefault() {
    REQUIRE_SERVER();
    QFETCH(quint32, rate);
    QFETCH(quint16, channels);
    const QString path = environment_.path(QStringLiteral("absurd.wav"));
    // The header takes the rate and channel count given here while the data is still half a second
    // of 440 Hz.
    WriteBytes(path, WavBytes(0.5, 440, {rate, channels, std::nullopt}));

    MonitorRecording recording;
    QVERIFY(recording.start());
    PlayThroughAudioOutput(path);
    const auto samples = recording.stopAfter(1200);
    const auto heard = Heard(samples);
    QVERIFY2(Heard(samples, kDefaultDingHz), qPrintable(Describe(heard)));
    // The default ding must start within 0.3 s, so the bad header is rejected without a long wait.
    QVERIFY2(heard->start < 0.3 && heard->length() < 0.5, qPrintable(Describe(heard)));
}

void SoundTest::damagedFilePlaysWhatItHolds_data() {
    QTest::addColumn<QByteArray>("bytes");
    // Half a second of sound in files whose headers promise more.
    QTest::newRow("data shorter than declared") << WavBytes(0.5, 440, {kRate, 1, 4 * kRate * 2});
    QTest::newRow("data size 0xFFFFFFFF") << WavBytes(0.5, 440, {kRate, 1, 0xFFFFFFFFu});
}

void SoundTest::damagedFilePlaysWhatItHolds() {
    REQUIRE_SERVER();
    QFETCH(QByteArray, bytes);
    const QString path = environment_.path(QStringLiteral("damaged.wav"));
    WriteBytes(path, bytes);

    MonitorRecording recording;
    QVERIFY(recording.start());
    PlayThroughAudioOutput(path);
    const auto samples = recording.stopAfter(1500);
    const auto heard = Heard(samples);
    QVERIFY2(heard && Heard(samples, 440.0), qPrintable(Describe(heard)));
    QVERIFY2(std::abs(heard->length() - 0.5) <= 0.06, qPrintable(Describe(heard)));
}

void SoundTest::quitsCleanly_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("quitAfter");
    QTest::addColumn<bool>("withServer");
    // longFile_ comes from initTestCase, which runs before this data function.
    QTest::newRow("while decoding") << longFile_ << 0 << true;
    QTest::newRow("while playing") << longFile_ << 500 << true;
    QTest::newRow("with no audio server") << longFile_ << 500 << false;
}

// The player is process-wide: the application going away with a decode or a
// sound under way must end the program normally.
void SoundTest::quitsCleanly() {
    QFETCH(QString, file);
    QFETCH(int, quitAfter);
    QFETCH(bool, withServer);
    if (withServer)
        REQUIRE_SERVER();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!withServer) {
        // The runtime folder points at the test folder and the server address at a socket that
        // does not exist, so no audio server can be reached.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), environment_.path(QStringLiteral("")));
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent"));
    }
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kPlayAndQuit), file, QString::number(quitAfter)});
    QVERIFY2(child.waitForFinished(30000), "the program did not end");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    // Exit code 0 and a normal exit: neither the decode nor the player held the process up or
    // crashed it.
    QCOMPARE(child.exitCode(), 0);
}

void SoundTest::programPlaysItsFirstSound_data() {
    QTest::addColumn<QString>("sound1");
    QTest::addColumn<bool>("withModule");
    QTest::addColumn<QString>("expected"); // "tone", "default" or "silence"
    const QString tone = environment_.path(QStringLiteral("intro.wav"));
    const QString words = environment_.path(QStringLiteral("intro words.wav"));
    // The files are written here, before any row runs.
    WriteTone(tone, 0.6, 440);
    WriteBytes(words, "Hello, this is plain text.\n");
    QTest::newRow("intro sound") << tone << true << "tone";
    QTest::newRow("unplayable intro sound") << words << true << "default";
    QTest::newRow("no sound module") << tone << false << "silence";
}

// The real program loads its sound stack after its window is shown; the intro
// animation's first sound must still be heard, the default sound stand in for
// a file that cannot be played, and a program without the module go on
// silently.
void SoundTest::programPlaysItsFirstSound() {
    QFETCH(QString, sound1);
    QFETCH(bool, withModule);
    QFETCH(QString, expected);
    REQUIRE_SERVER();
    const QFileInfo built(QStringLiteral(SUMQUILL_EXECUTABLE));
    QString program = built.filePath();
    // Only the executable and english.lng are copied to a folder of their own, so nothing else
    // from the build folder sits beside them.
    if (!withModule) {
        // The program and its pack alone in a folder of their own.
        const QDir folder(environment_.path(QStringLiteral("without module")));
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        program = folder.filePath(QStringLiteral("sumquill"));
        QFile::remove(program);
        QVERIFY(QFile::copy(built.filePath(), program));
        QFile::remove(folder.filePath(QStringLiteral("english.lng")));
        QVERIFY(QFile::copy(built.dir().filePath(QStringLiteral("english.lng")),
                            folder.filePath(QStringLiteral("english.lng"))));
    }
    // Each row gets its own config folder, named after its data tag, so rows never share settings.
    const QString config = environment_.path(QStringLiteral("config ") + QTest::currentDataTag());
    QVERIFY(QDir(config).mkpath(QStringLiteral("Tarnwick Software")));
    QSettings settings(config + QStringLiteral("/Tarnwick Software/Sumquill 1.10.ini"),
                       QSettings::IniFormat);
    // The intro's first sound comes from this setting.
    settings.setValue(QStringLiteral("Interface/Sound1"), sound1);
    settings.sync();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    // Lets the program show its window without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    MonitorRecording recording;
    QVERIFY(recording.start());
    child.start(program, {});
    QVERIFY(child.waitForStarted(5000));
    const auto samples = recording.stopAfter(3000);
    // Read before terminate, so a program that had already crashed fails with its own error
    // output.
    const bool running = child.state() == QProcess::Running;
    child.terminate();
    child.waitForFinished(5000);
    const QByteArray errors = child.readAllStandardError();
    QVERIFY2(running, errors.constData());

    const auto heard = Heard(samples);
    if (expected == u"tone") {
        QVERIFY2(Heard(samples, 440.0), qPrintable(Describe(heard)));
        QVERIFY2(!Heard(samples, kDefaultDingHz), "the default sound was played");
    } else if (expected == u"default") {
        QVERIFY2(Heard(samples, kDefaultDingHz), qPrintable(Describe(heard)));
    } else {
        QVERIFY2(!heard, qPrintable(Describe(heard)));
        // Without the module the program must say so exactly once on its error output.
        QCOMPARE(errors.count("plays no sounds"), 1);
    }
}

// The child mode is checked before any application object is built, and both paths end through
// EndProcess.
int main(int argc, char** argv) {
    // Ends as the program does (see EndProcess()).
    if (argc == 4 && qstrcmp(argv[1], kPlayAndQuit) == 0)
        EndProcess(PlayAndQuit(argc, argv));
    int result = 0;
    {
        QCoreApplication app(argc, argv);
        SoundTest test;
        QTEST_SET_MAIN_SOURCE_PATH
        result = QTest::qExec(&test, argc, argv);
    }
    EndProcess(result);
}

#include "test_sound.moc"
