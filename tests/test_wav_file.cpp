// The small WAV reader against libsndfile: the files it takes give the same
// rate, channels, frames and floats, bit for bit; everything else is NotMine.
#include "WavFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <sndfile.h>
#include <sys/stat.h>
#include <vector>

namespace {

// One reader's result, compared field by field. `frames` is the count the reader declares, while
// `samples` holds what its reads actually delivered, so a reader that declares more frames than it
// gives shows up as a size mismatch rather than as equal sounds.
struct Sound {
    int rate = 0;
    int channels = 0;
    qint64 frames = 0;          // as the reader declares them
    std::vector<float> samples; // all it gave, interleaved
};

// Little-endian: the low byte comes first, so 0x1234 becomes the bytes 34 12.
QByteArray Le16(quint16 value) {
    const char bytes[] = {char(value & 0xFF), char(value >> 8)};
    return QByteArray(bytes, 2);
}
// Low half first, then high half, so 0x00010002 becomes 02 00 01 00, the order RIFF headers use.
QByteArray Le32(quint32 value) {
    return Le16(quint16(value & 0xFFFF)) + Le16(quint16(value >> 16));
}

// A chunk with its pad byte when the body is odd.
QByteArray Chunk(const char* id, const QByteArray& body, std::optional<quint32> size = {}) {
    // Id, declared size, then the body as given. A `size` override lets a row declare a length
    // that disagrees with the bytes, as the LIST declared 1000 over a 40-byte body. The pad byte
    // is not counted: a 201-byte body gives 210 bytes with size 201.
    QByteArray chunk = QByteArray(id, 4) + Le32(size.value_or(quint32(body.size()))) + body;
    // Padding follows the real body's length, never the declared size, so an overridden size does
    // not move the next chunk.
    if (body.size() % 2 != 0)
        chunk += '\0';
    return chunk;
}
QByteArray Riff(const QByteArray& chunks) {
    // The RIFF size covers "WAVE" and the chunks but not its own eight header bytes: 232 bytes of
    // chunks give 236.
    return "RIFF" + Le32(quint32(chunks.size() + 4)) + "WAVE" + chunks;
}
QByteArray Fmt(quint16 tag, quint16 channels, quint32 rate, quint16 blockAlign, quint16 bits) {
    // The classic 16-byte fmt body, with byte rate derived as rate times block align. Taking block
    // align as an argument lets rows give one that disagrees with channels and bits, as 5 for
    // 16-bit stereo.
    return Chunk("fmt ", Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * blockAlign) +
                             Le16(blockAlign) + Le16(bits));
}
QByteArray PcmFmt(quint16 channels, quint32 rate, quint16 bits) {
    // Block align is channels times bits over 8: 2 channels of 16 bits give 4, and 6 of 24 give
    // 18.
    return Fmt(1, channels, rate, quint16(channels * bits / 8), bits);
}
// WAVE_FORMAT_EXTENSIBLE; `guidTail` is the subformat GUID after its first two bytes.
QByteArray
ExtensibleFmt(quint16 subformat, quint16 channels, quint16 bits, quint16 validBits,
              QByteArray guidTail = QByteArray::fromHex("000000001000800000aa00389b71")) {
    const quint16 blockAlign = quint16(channels * bits / 8);
    // A 40-byte body: the 16 classic bytes, cbSize 22, valid bits, a channel mask of 4 for mono
    // and 3 otherwise, then two bytes of subformat and the 14-byte tail. The rate is always 44100.
    return Chunk("fmt ", Le16(0xFFFE) + Le16(channels) + Le32(44100) + Le32(44100 * blockAlign) +
                             Le16(blockAlign) + Le16(bits) + Le16(22) + Le16(validBits) +
                             Le32(channels == 1 ? 4 : 3) + Le16(subformat) + guidTail);
}
// Bytes of a sound that is not silent, so that misplaced data shows.
QByteArray Ramp(int bytes) {
    // Left uninitialized because the loop below sets every byte.
    QByteArray data(bytes, Qt::Uninitialized);
    // Byte i is i*37+11 cut to 8 bits: 11, 48, 85, and at i = 7, 270 becomes 14. Because 37 is
    // odd, every 256 bytes hold each value once.
    for (int i = 0; i < bytes; ++i)
        data[i] = char(i * 37 + 11);
    return data;
}

// An empty string on any failure, so the row gets an empty path. `notMine` checks for that, and in
// `sameAsLibsndfile` libsndfile then fails to open it.
QString Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// Only the subtype bits decide which branch below writes.
bool IsFloatFormat(int format) {
    const int subtype = format & SF_FORMAT_SUBMASK;
    return subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
}

// A file written by libsndfile: integers over the whole 32-bit range for the
// integer encodings (libsndfile keeps their top bits), and for the floating ones
// values out of [-1, 1], infinities, a NaN and numbers too small or too large
// for a float. The extremes come first, a fixed pseudo-random walk after them.
bool WriteWithLibsndfile(const QString& path, int format, int channels, int rate, qint64 frames) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    // In write mode libsndfile takes the rate, channels and container-and-encoding from `info`.
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    // Interleaved sample count: 12345 frames of 6 channels give 74070 values.
    const auto samples = size_t(frames * channels);
    // A fixed seed makes every run write the same files, so a failing sample index repeats from
    // run to run.
    quint32 state = 12345;
    // A linear congruential step on 32-bit unsigned values, where wraparound is defined.
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    sf_count_t written = 0;
    if (IsFloatFormat(format)) {
        constexpr double kInfinity = std::numeric_limits<double>::infinity();
        // Seventeen extremes come first. For a file with fewer samples, `resize` below keeps only
        // the leading ones: `reuse` relies on 1.0 being the third.
        std::vector<double> signal = {0.0,   -0.0,   1.0,       -1.0,       0.5,         3.5,
                                      -7.25, 1e-40,  1e-50,     1e39,       -1e300,      1e-30,
                                      0.999, -0.999, kInfinity, -kInfinity, std::nan("")};
        while (signal.size() < samples)
            signal.push_back((double(next()) / 4294967296.0 - 0.5) * 2.5);
        signal.resize(samples);
        written = sf_writef_double(file, signal.data(), frames);
    } else {
        std::vector<int> signal = {
            0,    -1,  1,      std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
            -256, 255, 1 << 24};
        while (signal.size() < samples)
            signal.push_back(int(next()));
        signal.resize(samples);
        written = sf_writef_int(file, signal.data(), frames);
    }
    // Counts as written only when every frame went in and the close succeeded.
    return sf_close(file) == 0 && written == frames;
}

std::optional<Sound> ReadWithLibsndfile(const QString& path) {
    SF_INFO info{};
    // In read mode libsndfile fills the zeroed `info` with the rate, channels and frame count it
    // found.
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return std::nullopt;
    Sound sound{info.samplerate, info.channels, info.frames, {}};
    // One buffer of 1000 frames is reused. Each pass appends got times channels samples, and a
    // zero return ends the loop.
    std::vector<float> piece(size_t(1000 * info.channels));
    while (const sf_count_t got = sf_readf_float(file, piece.data(), 1000))
        sound.samples.insert(sound.samples.end(), piece.begin(),
                             piece.begin() + got * info.channels);
    sf_close(file);
    return sound;
}

// Read in pieces of an odd size, so that pieces and the reader's own buffer
// meet at every offset.
Sound ReadWithWavFile(WavFile& wav) {
    // The declared values are taken before reading, so they are what the reader claims up front.
    Sound sound{wav.sampleRate(), wav.channels(), wav.frames(), {}};
    constexpr qint64 kPiece = 777;
    // 777 frames' worth of floats, 4662 for six channels. The max keeps the buffer non-empty if
    // channels were 0.
    std::vector<float> piece(size_t(kPiece * std::max(1, wav.channels())));
    // Reads until the reader returns 0, appending only the got*channels samples it reported.
    while (const qint64 got = wav.readFrames(piece.data(), kPiece))
        sound.samples.insert(sound.samples.end(), piece.begin(),
                             piece.begin() + got * wav.channels());
    return sound;
}

// Rate, channels, frames and every sample's bits the same (NaNs included).
void CompareWithLibsndfile(const QString& path) {
    const std::optional<Sound> theirs = ReadWithLibsndfile(path);
    // `sf_strerror(nullptr)` gives libsndfile's last error for the failure message.
    QVERIFY2(theirs, sf_strerror(nullptr));
    WavFile wav;
    QCOMPARE(wav.open(path), WavFile::Opened::Yes);
    const Sound ours = ReadWithWavFile(wav);
    QCOMPARE(ours.rate, theirs->rate);
    QCOMPARE(ours.channels, theirs->channels);
    QCOMPARE(ours.frames, theirs->frames);
    // Our declared frames must match what we delivered, not only what libsndfile delivered.
    QCOMPARE(qint64(ours.samples.size()), ours.frames * ours.channels);
    QCOMPARE(ours.samples.size(), theirs->samples.size());
    for (size_t i = 0; i < ours.samples.size(); ++i) {
        // Bits rather than ==, so that NaN matches NaN and -0.0 differs from 0.0.
        if (std::bit_cast<quint32>(ours.samples[i]) != std::bit_cast<quint32>(theirs->samples[i]))
            QFAIL(qPrintable(QStringLiteral("sample %1: %2, libsndfile %3")
                                 .arg(i)
                                 .arg(ours.samples[i], 0, 'g', 9)
                                 .arg(theirs->samples[i], 0, 'g', 9)));
    }
}

// "WAV (Microsoft), Signed 16 bit PCM" and the like, for the rows' names.
QByteArray Describe(int format) {
    // Two lookups, container bits then encoding bits, joined with ", ". Each name comes from
    // libsndfile's own table.
    QByteArray names;
    for (int part : {format & SF_FORMAT_TYPEMASK, format & SF_FORMAT_SUBMASK}) {
        SF_FORMAT_INFO info{};
        info.format = part;
        sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info);
        names += (names.isEmpty() ? "" : ", ") + QByteArray(info.name);
    }
    return names;
}

} // namespace

// `dir_` lives as long as the test object, so the files made by each _data function are still
// there when its rows run.
class TestWavFile : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Numbers the files 0.wav, 1.wav and so on, one per call of `nextPath`.
    int files_ = 0;

    QString nextPath() { return dir_.filePath(QStringLiteral("%1.wav").arg(files_++)); }

private slots:
    // Stops the run before any data function writes into a folder that could not be made.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void sameAsLibsndfile_data() {
        QTest::addColumn<QString>("path");
        // 2 containers times 6 encodings times 3 channel counts make 36 libsndfile rows.
        const int encodings[] = {SF_FORMAT_PCM_U8, SF_FORMAT_PCM_16, SF_FORMAT_PCM_24,
                                 SF_FORMAT_PCM_32, SF_FORMAT_FLOAT,  SF_FORMAT_DOUBLE};
        const int rates[] = {44100, 8000, 48000, 96000, 1000, 384000, 22050};
        int row = 0;
        for (int container : {SF_FORMAT_WAV, SF_FORMAT_WAVEX}) {
            for (int encoding : encodings) {
                for (int channels : {1, 2, 6}) {
                    // The rates cycle through the rows: row 7 is back at 44100, so each rate meets
                    // several encodings.
                    const int rate = rates[row++ % std::size(rates)];
                    const QString path = nextPath();
                    // More frames than one read of the reader's buffer holds.
                    QVERIFY2(WriteWithLibsndfile(path, container | encoding, channels, rate, 12345),
                             sf_strerror(nullptr));
                    QTest::addRow("%s, %d channels, %d Hz",
                                  Describe(container | encoding).constData(), channels, rate)
                        << path;
                }
            }
        }
        // Strings go into a LIST chunk, which the reader skips.
        const QString tagged = nextPath();
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        // Written through libsndfile so that its own strings chunk is what the reader meets.
        SNDFILE* file = sf_open(QFile::encodeName(tagged).constData(), SFM_WRITE, &info);
        QVERIFY(file);
        sf_set_string(file, SF_STR_TITLE, "Ding");
        sf_set_string(file, SF_STR_ARTIST, "Sumquill");
        const std::vector<short> ding = {0, 1000, -1000, 32767, -32768, 5, 0, 0};
        // Four stereo frames are the eight shorts of `ding`.
        QCOMPARE(sf_writef_short(file, ding.data(), 4), 4);
        QCOMPARE(sf_close(file), 0);
        QTest::newRow("WAV with a title and an artist") << tagged;

        // Well-formed files of other writers.
        const QByteArray mono16 = PcmFmt(1, 22050, 16);
        // 200 bytes: 100 frames of 16-bit mono.
        const QByteArray data = Chunk("data", Ramp(200));
        // `mono16.mid(8)` drops the id and size, leaving the 16-byte body, so the longer fmt rows
        // add 2 or 4 zero bytes. 203 bytes of 16-bit mono are 101 frames and one byte over. The
        // 16-channel float block is 64 bytes, and 192 data bytes are 3 frames.
        const struct {
            const char* name;
            QByteArray bytes;
        } handmade[] = {
            {"fmt of 18 bytes", Riff(Chunk("fmt ", mono16.mid(8) + Le16(0)) + data)},
            {"fmt of 20 bytes after JUNK", Riff(Chunk("JUNK", QByteArray(28, 0)) +
                                                Chunk("fmt ", mono16.mid(8) + Le32(0)) + data)},
            // The INFO list's entry is odd: its pad byte is the list's own.
            {"fact and an INFO list before data, another after it",
             Riff(mono16 + Chunk("fact", Le32(100)) +
                  Chunk("LIST", "INFO"
                                "ISFT" +
                                    Le32(3) + QByteArray("Me\0", 3)) +
                  data +
                  Chunk("LIST", "INFO"
                                "INAM" +
                                    Le32(5) + QByteArray("Ding\0\0", 6)))},
            {"bext, id3, cue and PAD chunks",
             Riff(Chunk("bext", QByteArray(602, 'b')) + mono16 + Chunk("id3 ", "ID3 tag 1") +
                  Chunk("cue ", Le32(1) + QByteArray(24, 'c')) + Chunk("PAD ", QByteArray(3, 0)) +
                  data)},
            {"8-bit data of odd size, padded, then LIST",
             Riff(PcmFmt(1, 8000, 8) + Chunk("data", Ramp(201)) + Chunk("LIST", "INFO"))},
            {"8-bit data of odd size at the end without its pad byte",
             Riff(PcmFmt(1, 8000, 8) + Chunk("data", Ramp(201))).chopped(1)},
            {"data size not a whole number of frames", Riff(mono16 + Chunk("data", Ramp(203)))},
            {"RIFF size 0", Riff(mono16 + data).replace(4, 4, Le32(0))},
            {"RIFF size larger than the file", Riff(mono16 + data).replace(4, 4, Le32(100000))},
            {"extensible PCM 24-bit stereo", Riff(ExtensibleFmt(1, 2, 24, 24) + data)},
            {"extensible float mono", Riff(ExtensibleFmt(3, 1, 32, 32) + data)},
            {"PEAK chunk of a 16-channel float file",
             Riff(Fmt(3, 16, 48000, 64, 32) + Chunk("PEAK", QByteArray(8 + 8 * 16, 0)) +
                  Chunk("data", Ramp(64 * 3)))},
        };
        // A failed write gives an empty path, which then fails in `CompareWithLibsndfile`.
        for (const auto& [name, bytes] : handmade)
            QTest::newRow(name) << Write(nextPath(), bytes);
    }
    void sameAsLibsndfile() {
        QFETCH(QString, path);
        CompareWithLibsndfile(path);
    }

    // A file cut short in its data: the whole frames there are, as libsndfile
    // reads them, and nothing of the part frame at the end.
    void cutShort_data() {
        // Each row carries the frame count libsndfile is expected to agree with.
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("frames");
        const struct {
            int format;
            int channels;
            int bytesPerSample;
            qint64 bytesCut;
        } cuts[] = {
            {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 2, 1},
            {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 2, 4},
            {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 2, 3995},
            {SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 1, 1},
            {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 6, 3, 7},
            {SF_FORMAT_WAVEX | SF_FORMAT_PCM_32, 1, 4, 2},
            // Here the PEAK chunk after the data goes too.
            {SF_FORMAT_WAVEX | SF_FORMAT_DOUBLE, 2, 8, 9},
        };
        constexpr qint64 kFrames = 1000;
        for (const auto& [format, channels, bytesPerSample, bytesCut] : cuts) {
            const QString path = nextPath();
            QVERIFY(WriteWithLibsndfile(path, format, channels, 44100, kFrames));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // For 1000 frames of 16-bit stereo this is 4000 bytes.
            const qint64 dataBytes = kFrames * channels * bytesPerSample;
            // The offset just past the first "data" id and its size field, found in the bytes
            // libsndfile wrote.
            const qint64 dataStart = file.readAll().indexOf("data") + 8;
            // Truncating cuts everything after the data as well. With 4000 bytes, a cut of 1
            // leaves 999 whole frames, a cut of 4 exactly 999, and a cut of 3995 leaves 5 bytes,
            // one frame.
            QVERIFY(file.resize(dataStart + dataBytes - bytesCut));
            QTest::addRow("%s, %d channels, %lld bytes cut", Describe(format).constData(), channels,
                          bytesCut)
                << path << (dataBytes - bytesCut) / (channels * bytesPerSample);
        }
    }
    void cutShort() {
        QFETCH(QString, path);
        QFETCH(qint64, frames);
        CompareWithLibsndfile(path);
        WavFile wav;
        QCOMPARE(wav.open(path), WavFile::Opened::Yes);
        // After a cut the declared count must shrink to the whole frames present: for 24-bit, 6
        // channels and a cut of 7, that is 17993 / 18 = 999.
        QCOMPARE(wav.frames(), frames);
    }

    // Files of other encodings and containers, and headers the reader does not
    // trust, are left to libsndfile.
    void notMine_data() {
        QTest::addColumn<QString>("path");
        // Real files in other encodings and containers, which libsndfile reads.
        const struct {
            const char* name;
            int format;
            int channels;
            int rate;
        } others[] = {
            {"IMA ADPCM WAV", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 22050},
            {"MS ADPCM WAV", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 2, 22050},
            {"u-law WAV", SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, 8000},
            {"A-law WAVEX", SF_FORMAT_WAVEX | SF_FORMAT_ALAW, 1, 8000},
            {"GSM 6.10 WAV", SF_FORMAT_WAV | SF_FORMAT_GSM610, 1, 8000},
            {"big-endian RIFX", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 2, 44100},
            {"RF64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 2, 44100},
            {"Sony Wave64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 2, 44100},
            {"AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 44100},
            {"FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100},
            {"17 channels", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 17, 44100},
            {"999 Hz", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 999},
            {"384001 Hz", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 384001},
        };
        for (const auto& [name, format, channels, rate] : others) {
            const QString path = nextPath();
            // 3000 frames of each real encoding and container.
            QVERIFY2(WriteWithLibsndfile(path, format, channels, rate, 3000), name);
            // libsndfile must read the file back, so the row shows the reader refusing a valid
            // file, not a broken write.
            QVERIFY2(ReadWithLibsndfile(path), name);
            QTest::newRow(name) << path;
        }

        const QByteArray stereo16 = PcmFmt(2, 44100, 16);
        // 400 bytes are 100 frames of 16-bit stereo.
        const QByteArray data = Chunk("data", Ramp(400));
        // The same as ExtensibleFmt's default tail except in its last byte.
        const QByteArray wrongGuid = QByteArray::fromHex("000000001000800000aa00389b72");
        // `mid(8, 14)` keeps the first 14 body bytes. `first(20)` keeps a header saying 16 over
        // only 12 bytes. `replace(8 + 16, 2, ...)` zeroes cbSize. Chopping 397 from the 444-byte
        // file leaves 3 data bytes, short of one 4-byte frame.
        const struct {
            const char* name;
            QByteArray bytes;
        } handmade[] = {
            {"empty", {}},
            {"text", "One plus one is two.\n"},
            {"RIFF header alone", Riff({})},
            {"RIFF of another form", Riff(stereo16 + data).replace(8, 4, "AVI ")},
            {"no fmt", Riff(data)},
            {"no data", Riff(stereo16)},
            {"fmt after data", Riff(data + stereo16)},
            {"two fmt chunks", Riff(stereo16 + stereo16 + data)},
            {"two data chunks", Riff(stereo16 + data + data)},
            {"fmt of 14 bytes", Riff(Chunk("fmt ", stereo16.mid(8, 14)) + data)},
            {"fmt running past the end", Riff(stereo16.first(20))},
            {"block align one too large", Riff(Fmt(1, 2, 44100, 5, 16) + data)},
            {"24 bits in 32-bit containers", Riff(Fmt(1, 2, 44100, 8, 24) + data)},
            {"12 bits", Riff(Fmt(1, 1, 44100, 2, 12) + data)},
            {"16-bit float", Riff(Fmt(3, 1, 44100, 2, 16) + data)},
            {"64-bit integers", Riff(Fmt(1, 1, 44100, 8, 64) + data)},
            {"0 channels", Riff(Fmt(1, 0, 44100, 0, 16) + data)},
            {"17 channels", Riff(PcmFmt(17, 44100, 16) + data)},
            {"0 Hz", Riff(PcmFmt(1, 0, 16) + data)},
            {"999 Hz", Riff(PcmFmt(1, 999, 16) + data)},
            {"384001 Hz", Riff(PcmFmt(1, 384001, 16) + data)},
            {"4 GHz", Riff(PcmFmt(1, 0xFFFFFFFF, 16) + data)},
            {"extensible of another subformat",
             Riff(ExtensibleFmt(1, 2, 16, 16, wrongGuid) + data)},
            {"extensible ADPCM", Riff(ExtensibleFmt(2, 2, 16, 16) + data)},
            {"extensible, 20 valid bits of 24", Riff(ExtensibleFmt(1, 2, 24, 20) + data)},
            {"extensible, short cbSize",
             Riff(ExtensibleFmt(1, 2, 16, 16).replace(8 + 16, 2, Le16(0)) + data)},
            {"extensible fmt of 18 bytes",
             Riff(Chunk("fmt ", ExtensibleFmt(1, 2, 16, 16).mid(8, 18)) + data)},
            {"data size 0", Riff(stereo16 + Chunk("data", {}) + Ramp(400))},
            {"data size 0xFFFFFFFF", Riff(stereo16 + Chunk("data", Ramp(400), 0xFFFFFFFF))},
            {"data smaller than a frame", Riff(stereo16 + Chunk("data", Ramp(3)))},
            {"data cut before its first frame",
             Riff(stereo16 + Chunk("data", Ramp(400))).chopped(397)},
            {"LIST running past the end", Riff(stereo16 + Chunk("LIST", Ramp(40), 1000) + data)},
            {"JUNK after the data running past the end",
             Riff(stereo16 + data + Chunk("JUNK", Ramp(40), 1000))},
            {"three stray bytes after the last chunk", Riff(stereo16 + data) + "\1\2\3"},
            {"Ogg in the data", Riff(stereo16 + Chunk("data", "OggS" + Ramp(396)))},
            {"sampler chunk, which libsndfile reads",
             Riff(stereo16 + Chunk("smpl", QByteArray(36, 0)) + data)},
            {"cue of the wrong size",
             Riff(stereo16 + Chunk("cue ", Le32(2) + QByteArray(24, 0)) + data)},
            {"LIST of labels", Riff(stereo16 +
                                    Chunk("LIST", "adtl"
                                                  "labl" +
                                                      Le32(8) + Le32(1) + "Hi!") +
                                    data)},
            {"INFO list ending in part of an entry", Riff(stereo16 +
                                                          Chunk("LIST", "INFO"
                                                                        "INAM" +
                                                                            Le32(0) + "Ime") +
                                                          data)},
            {"INFO entry larger than its list", Riff(stereo16 +
                                                     Chunk("LIST", "INFO"
                                                                   "INAM" +
                                                                       Le32(100) + "Ding") +
                                                     data)},
            {"data inside an INFO list", Riff(stereo16 +
                                              Chunk("LIST", "INFO"
                                                            "data" +
                                                                Le32(4) + Ramp(4)) +
                                              data)},
            {"chunk of no name", Riff(stereo16 + data + QByteArray(8, '\0'))},
            {"fact of 2 bytes", Riff(stereo16 + Chunk("fact", Le16(0)) + data)},
            {"PEAK of a mono file in a stereo one",
             Riff(stereo16 + Chunk("PEAK", QByteArray(16, 0)) + data)},
            {"PEAK before fmt", Riff(Chunk("PEAK", QByteArray(24, 0)) + stereo16 + data)},
            {"a hundred JUNK chunks", Riff(stereo16 + Chunk("JUNK", {}).repeated(100) + data)},
        };
        // As in the data above, a failed write leaves an empty path, which `notMine` checks.
        for (const auto& [name, bytes] : handmade)
            QTest::newRow(name) << Write(nextPath(), bytes);
    }
    void notMine() {
        QFETCH(QString, path);
        // An empty path here means the file was never written, not that the reader refused it.
        QVERIFY(!path.isEmpty());
        WavFile wav;
        QCOMPARE(wav.open(path), WavFile::Opened::NotMine);
        // After NotMine every accessor must report nothing, and a read must give 0 frames.
        QCOMPARE(wav.sampleRate(), 0);
        QCOMPARE(wav.channels(), 0);
        QCOMPARE(wav.frames(), 0);
        // Sixteen floats are enough for one frame of up to 16 channels.
        float frame[16];
        QCOMPARE(wav.readFrames(frame, 1), 0);
    }

    // A pipe would block a reader that opens it; a folder and a missing file
    // are no sound. All NotMine, at once.
    void notARegularFile_data() {
        QTest::addColumn<QString>("path");
        const QString fifo = dir_.filePath(QStringLiteral("pipe.wav"));
        // The pipe is made in the test's own temporary folder, so it goes away with it.
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QTest::newRow("pipe") << fifo;
        QTest::newRow("folder") << dir_.path();
        QTest::newRow("missing") << dir_.filePath(QStringLiteral("missing.wav"));
        // A null QString, with no file behind it at all.
        QTest::newRow("empty path") << QString();
    }
    void notARegularFile() {
        QFETCH(QString, path);
        WavFile wav;
        QCOMPARE(wav.open(path), WavFile::Opened::NotMine);
    }

    // One reader for several files, and reads of nothing.
    void reuse() {
        const QString stereo = nextPath();
        const QString mono = nextPath();
        QVERIFY(WriteWithLibsndfile(stereo, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 100));
        QVERIFY(WriteWithLibsndfile(mono, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000, 50));
        WavFile wav;
        std::vector<float> frames(200);
        // Before any open, a read gives nothing.
        QCOMPARE(wav.readFrames(frames.data(), 10), 0);
        QCOMPARE(wav.open(stereo), WavFile::Opened::Yes);
        // Zero frames and a null buffer each give 0 without reading.
        QCOMPARE(wav.readFrames(frames.data(), 0), 0);
        QCOMPARE(wav.readFrames(nullptr, 10), 0);
        // 60 of the 100 stereo frames, leaving the first file half read.
        QCOMPARE(wav.readFrames(frames.data(), 60), 60);
        // Another file before the end of the first: it starts from its own first frame.
        QCOMPARE(wav.open(mono), WavFile::Opened::Yes);
        QCOMPARE(wav.sampleRate(), 8000);
        QCOMPARE(wav.channels(), 1);
        QCOMPARE(wav.frames(), 50);
        // 200 mono frames fit in the 200-float buffer, and only the 50 declared come back.
        QCOMPARE(wav.readFrames(frames.data(), 200), 50);
        // The float file's samples begin 0, -0, 1 from the extremes list, so index 2 is 1.0 only
        // if reading started at the new file's first frame.
        QCOMPARE(frames[2], 1.0f); // the third sample written
        QCOMPARE(wav.readFrames(frames.data(), 200), 0);
        // A file it does not take leaves nothing of the one before.
        QCOMPARE(wav.open(stereo), WavFile::Opened::Yes);
        // Refusing a folder must also clear what the stereo file set.
        QCOMPARE(wav.open(dir_.path()), WavFile::Opened::NotMine);
        QCOMPARE(wav.frames(), 0);
        QCOMPARE(wav.readFrames(frames.data(), 10), 0);
    }
};

// Builds a QCoreApplication with no GUI and runs every private slot of TestWavFile.
QTEST_GUILESS_MAIN(TestWavFile)
#include "test_wav_file.moc"
