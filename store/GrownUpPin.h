#pragma once

#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>

class SettingsStore;

// A PIN's slow salted hash (libsodium's crypto_pwhash_str: Argon2id at its
// interactive cost, the salt and the cost written into the text) and the check
// of a PIN against one. Each takes a good part of a second and 64 MiB by
// design, so call them off the GUI thread; both are safe on any thread. The
// PIN's bytes are wiped once hashed; it is never kept, logged or shown.
// HashPin throws SumquillError when the memory cannot be had.
QString HashPin(const QString& pin);
bool PinMatches(const QString& pin, const QString& hash);

// Wrong tries allowed before a pause.
inline constexpr int TriesBeforePause = 3;
// The pause earned by the wrong tries typed since the last right PIN: none
// between, 30 s after the third, doubled after every third one since, at most
// half an hour.
std::chrono::seconds PauseAfter(int wrongTries);

// The grown-ups' PIN as the settings file keeps it (its hash only) and the
// wrong tries against it, which are kept there too so that closing the dialog
// or the program ends no pause. Use it on the thread that owns the store.
class GrownUpPin {
public:
    using Clock = std::function<QDateTime()>;
    explicit GrownUpPin(SettingsStore& store, Clock now = &QDateTime::currentDateTimeUtc);

    // Whether a PIN guards anything: the gate is off until a grown-up sets one.
    bool isSet() const;
    // The stored hash, for PinMatches on a worker.
    QString hash() const;
    // Stores what HashPin made and forgets the wrong tries; empty turns the gate off.
    void setHash(const QString& hash);

    // How long before the next try may be checked; zero when it may be now.
    std::chrono::seconds pauseLeft();
    // Counts a wrong PIN, or forgets the wrong ones after a right one.
    void recordTry(bool right);
    int wrongTries() const;

private:
    SettingsStore& Store;
    Clock Now;
};
