/*
 * Keeps, for each file, section and name, the text last queued for writing, behind one mutex, with
 * Count mirroring the map's size. MarkSettingPending stores the text under a new mark,
 * PendingSetting reads it, and ClearPendingSetting drops it only while the mark still matches, so
 * each clear must pass the mark its own queue call returned.
 */
#include "PendingSettings.h"

#include <QHash>
#include <atomic>
#include <mutex>

namespace {

struct Pending {
    quint64 mark = 0;
    QString text;
};

std::mutex Mutex;
QHash<QString, Pending> Values;
quint64 LastMark = 0;
// Reads skip the lock while nothing waits, which is nearly always.
std::atomic<int> Count{0};

QString Key(const QString& filePath, const QString& section, const QString& name) {
    return filePath + u'\n' + section + u'\n' + name;
}

} // namespace

std::optional<QString> PendingSetting(const QString& filePath, const QString& section,
                                      const QString& name) {
    if (Count.load(std::memory_order_acquire) == 0)
        return std::nullopt;
    const std::lock_guard lock(Mutex);
    const auto found = Values.constFind(Key(filePath, section, name));
    if (found == Values.cend())
        return std::nullopt;
    return found->text;
}

// Marks rise by one per call across the process, and a newer value for the same key replaces the
// older one. Queued with mark 1 and then with mark 2, a clear with mark 1 leaves the second value
// pending.
quint64 MarkSettingPending(const QString& filePath, const QString& section, const QString& name,
                           const QString& text) {
    const std::lock_guard lock(Mutex);
    Values.insert(Key(filePath, section, name), {++LastMark, text});
    Count.store(int(Values.size()), std::memory_order_release);
    return LastMark;
}

void ClearPendingSetting(const QString& filePath, const QString& section, const QString& name,
                         quint64 mark) {
    const std::lock_guard lock(Mutex);
    const auto found = Values.find(Key(filePath, section, name));
    if (found != Values.end() && found->mark == mark)
        Values.erase(found);
    Count.store(int(Values.size()), std::memory_order_release);
}
