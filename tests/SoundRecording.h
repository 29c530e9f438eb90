#pragma once

// What the sound suite plays and hears: tones written by libsndfile, WAV files
// put together by hand so that their headers can lie, and the private server's
// null sink recorded through its monitor and measured window by window.

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <sndfile.h>
#include <vector>

inline constexpr int kRate = 44100;
inline constexpr double kWindow = 0.02; // seconds per analysis window
inline constexpr double kLoud = 300.0;  // sample RMS that counts as heard, about -40 dBFS
inline constexpr double kToneThreshold = 2000.0;

// A sine tone written by libsndfile in any of its formats.
inline void WriteTone(const QString& path, double seconds, double hz, int format = SF_FORMAT_PCM_16,
                      int rate = kRate, int channels = 1) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    QVERIFY2(file, sf_strerror(nullptr));
    const auto frames = sf_count_t(seconds * rate);
    std::vector<float> samples(size_t(frames * channels));
    for (sf_count_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[size_t(i * channels + c)] =
                float(0.5 * std::sin(2 * std::numbers::pi * hz * double(i) / rate));
    QCOMPARE(sf_writef_float(file, samples.data(), frames), frames);
    sf_close(file);
}

// What a hand-made WAV header claims, whatever its data really is.
struct WavHeader {
    quint32 rate = kRate;
    quint16 channels = 1;
    std::optional<quint32> dataSize; // the real size when not given
};

// A plain 16-bit mono WAV put together by hand, so that its header can lie.
inline QByteArray WavBytes(double seconds, double hz, const WavHeader& header = {}) {
    QByteArray data;
    for (int i = 0; i < int(seconds * kRate); ++i) {
        const auto v = qint16(16000 * std::sin(2 * std::numbers::pi * hz * i / kRate));
        data.append(reinterpret_cast<const char*>(&v), 2);
    }
    const quint32 dataSize = header.dataSize.value_or(quint32(data.size()));
    QByteArray wav;
    auto u32 = [&wav](quint32 v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&wav](quint16 v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    wav += "RIFF";
    u32(dataSize == 0xFFFFFFFFu ? dataSize : 36 + dataSize);
    wav += "WAVEfmt ";
    const auto blockAlign = quint16(header.channels * 2);
    u32(16), u16(1), u16(header.channels), u32(header.rate), u32(header.rate * blockAlign),
        u16(blockAlign), u16(16);
    wav += "data";
    u32(dataSize);
    return wav + data;
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Amplitude of one frequency in a stretch of samples (Hann-windowed Goertzel).
inline double ToneLevel(const std::vector<qint16>& samples, size_t from, size_t count, double hz) {
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / kRate);
    double s1 = 0, s2 = 0, weights = 0;
    for (size_t i = 0; i < count; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(count));
        const double s0 = w * samples[from + i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
        weights += w;
    }
    return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coefficient * s1 * s2)) / weights;
}

inline double Rms(const std::vector<qint16>& samples, size_t from, size_t count) {
    double sum = 0;
    for (size_t i = from; i < from + count; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(count));
}

// Where in a recording something was heard: all sound, or one frequency.
struct Span {
    double start = 0; // seconds from the start of the recording
    double end = 0;
    double covered = 0; // share of the windows in between that were heard
    double length() const { return end - start; }
};

inline std::optional<Span> Heard(const std::vector<qint16>& samples,
                                 std::optional<double> hz = {}) {
    const auto window = size_t(kWindow * kRate);
    std::vector<bool> heard;
    for (size_t from = 0; from + window <= samples.size(); from += window)
        heard.push_back(hz ? ToneLevel(samples, from, window, *hz) > kToneThreshold
                           : Rms(samples, from, window) > kLoud);
    const auto first = std::find(heard.begin(), heard.end(), true);
    if (first == heard.end())
        return std::nullopt;
    const auto last = std::find(heard.rbegin(), heard.rend(), true).base();
    Span span;
    span.start = double(first - heard.begin()) * kWindow;
    span.end = double(last - heard.begin()) * kWindow;
    span.covered = double(std::count(first, last, true)) / double(last - first);
    return span;
}

inline QString Describe(const std::optional<Span>& span) {
    if (!span)
        return QStringLiteral("nothing");
    return QStringLiteral("%1 s to %2 s, %3% covered")
        .arg(span->start)
        .arg(span->end)
        .arg(span->covered * 100);
}

// Records what the private server's null sink plays, through its monitor.
class MonitorRecording {
public:
    bool start() {
        process_.setProgram(QStringLiteral("parec"));
        process_.setArguments({QStringLiteral("--device=null.monitor"), QStringLiteral("--raw"),
                               QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                               QStringLiteral("--channels=1"),
                               QStringLiteral("--latency-msec=20")});
        process_.start();
        // Recording has begun once the first (silent) bytes come through.
        return process_.waitForStarted(5000) && process_.waitForReadyRead(5000);
    }

    // Lets the event loop run (the player lives on it) and returns what was heard.
    std::vector<qint16> stopAfter(int milliseconds) {
        QTest::qWait(milliseconds);
        process_.terminate();
        process_.waitForFinished(5000);
        const QByteArray bytes = process_.readAllStandardOutput();
        std::vector<qint16> samples(size_t(bytes.size() / 2));
        std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
        return samples;
    }

private:
    QProcess process_;
};

inline bool ServerAnswers() {
    if (QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty())
        return false;
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")});
    return pactl.waitForFinished(5000) && pactl.exitCode() == 0 &&
           pactl.readAllStandardOutput().contains("null");
}
