// The grown-ups' PIN: its hash, its check, and the pause after wrong tries.
#include "GrownUpPin.h"

#include "Error.h"
#include "SettingsTable.h"

#include <algorithm>
#include <sodium.h>

namespace {

using std::chrono::seconds;

// LongestPause caps the doubling: 30, 60, 120, 240, 480 and 960 s, then 1920 s is cut to 1800.
constexpr seconds FirstPause{30};
constexpr seconds LongestPause{30 * 60};

// The PIN as the bytes libsodium reads, wiped when done.
class PinBytes {
public:
    // detach leaves the array holding a buffer of its own, so the wipe in the destructor clears
    // the very bytes handed to libsodium.
    explicit PinBytes(const QString& pin) : Bytes(pin.toUtf8()) { Bytes.detach(); }
    ~PinBytes() { sodium_memzero(Bytes.data(), size_t(Bytes.size())); }
    PinBytes(const PinBytes&) = delete;
    PinBytes& operator=(const PinBytes&) = delete;

    const char* data() const { return Bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(Bytes.size()); }

private:
    QByteArray Bytes;
};

void InitialiseSodium() {
    // Safe to call from any thread, any number of times.
    if (sodium_init() < 0)
        throw SumquillError(QStringLiteral("The PIN cannot be checked: libsodium failed to start"));
}

} // namespace

QString HashPin(const QString& pin) {
    InitialiseSodium();
    const PinBytes bytes(pin);
    char hashed[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hashed, bytes.data(), bytes.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw SumquillError(QStringLiteral("Out of memory"));
    // The encoded hash is plain ASCII, so Latin-1 keeps it byte for byte and PinMatches turns it
    // back the same way.
    return QString::fromLatin1(hashed);
}

bool PinMatches(const QString& pin, const QString& hash) {
    InitialiseSodium();
    // crypto_pwhash_str_verify reads a NUL-terminated text, and a real hash fits with its
    // terminator in crypto_pwhash_STRBYTES, so anything as long or longer cannot be one.
    const QByteArray stored = hash.toLatin1();
    // A value that is no hash of ours matches no PIN: the gate stays shut.
    if (stored.isEmpty() || stored.size() >= qsizetype(crypto_pwhash_STRBYTES))
        return false;
    const PinBytes bytes(pin);
    return crypto_pwhash_str_verify(stored.constData(), bytes.data(), bytes.size()) == 0;
}

seconds PauseAfter(int wrongTries) {
    // Only every third wrong try earns a pause: 3 gives 30 s, 4 and 5 none, 6 gives 60 s, 9 gives
    // 120 s.
    if (wrongTries < TriesBeforePause || wrongTries % TriesBeforePause != 0)
        return seconds::zero();
    seconds pause = FirstPause;
    // The loop ends once the cap is reached, so a huge count neither loops long nor overflows.
    for (int n = TriesBeforePause; n < wrongTries && pause < LongestPause; n += TriesBeforePause)
        pause *= 2;
    return std::min(pause, LongestPause);
}

GrownUpPin::GrownUpPin(SettingsStore& store, Clock now) : Store(store), Now(std::move(now)) {}

bool GrownUpPin::isSet() const {
    return !hash().isEmpty();
}

QString GrownUpPin::hash() const {
    return ReadSetting(Store, Setting::GrownUpPin);
}

void GrownUpPin::setHash(const QString& hash) {
    // All three are written in one call, so a new PIN never inherits an old count or pause; an
    // empty hash resets them the same way.
    WriteSettings(Store, {{SectionOf(Setting::GrownUpPin), NameOf(Setting::GrownUpPin), hash},
                          {SectionOf(Setting::WrongPinTries), NameOf(Setting::WrongPinTries),
                           QStringLiteral("0")},
                          {SectionOf(Setting::LastWrongPin), NameOf(Setting::LastWrongPin), {}}});
}

int GrownUpPin::wrongTries() const {
    bool ok = false;
    const int tries = ReadSetting(Store, Setting::WrongPinTries).toInt(&ok);
    // A missing or unreadable count reads as no wrong tries, and a negative one as zero.
    return ok ? std::max(tries, 0) : 0;
}

seconds GrownUpPin::pauseLeft() {
    const seconds pause = PauseAfter(wrongTries());
    if (pause == seconds::zero())
        return pause;
    // recordTry stores this as UTC text; an empty or garbled value is invalid and is handled below
    // like a clock set back.
    const QDateTime last =
        QDateTime::fromString(ReadSetting(Store, Setting::LastWrongPin), Qt::ISODateWithMs);
    const QDateTime now = Now();
    if (!last.isValid() || last > now) {
        // A clock set back neither ends the pause nor makes it last until the
        // clock catches up: it begins again from now.
        WriteSetting(Store, Setting::LastWrongPin, now.toUTC().toString(Qt::ISODateWithMs));
        return pause;
    }
    // Example: a 60 s pause whose last wrong try was 25 s ago leaves 35 s; once the pause has
    // passed, zero.
    return std::max(pause - seconds(last.secsTo(now)), seconds::zero());
}

void GrownUpPin::recordTry(bool right) {
    if (right) {
        WriteSettings(Store,
                      {{SectionOf(Setting::WrongPinTries), NameOf(Setting::WrongPinTries),
                        QStringLiteral("0")},
                       {SectionOf(Setting::LastWrongPin), NameOf(Setting::LastWrongPin), {}}});
        return;
    }
    // The count is read before this write adds one, and the time is stamped now, so pauseLeft
    // counts from the latest wrong try.
    WriteSettings(Store, {{SectionOf(Setting::WrongPinTries), NameOf(Setting::WrongPinTries),
                           QString::number(wrongTries() + 1)},
                          {SectionOf(Setting::LastWrongPin), NameOf(Setting::LastWrongPin),
                           Now().toUTC().toString(Qt::ISODateWithMs)}});
}
