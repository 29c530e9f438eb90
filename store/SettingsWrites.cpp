/*
 * Settings writes either go straight onto the caller's store, or, when the program has a disk
 * writer, are posted to it as tasks that run on a separate handle for the same file. Before a
 * queued store, each value is marked pending, and its mark is cleared once the write ends, whether
 * it succeeded or threw. A SumquillError from a queued task is reported through TellWriteFailure
 * instead of reaching the caller.
 */
#include "SettingsWrites.h"

#include "Counter.h"
#include "DiskWriter.h"
#include "Error.h"
#include "PendingSettings.h"
#include "SettingsTable.h"

#include <map>
#include <memory>

namespace {

// The writer's own handles, one per file: a handle serves one thread.
SettingsStore& WriterHandle(const QString& filePath) {
    // thread_local gives each thread its own map, so a handle is never shared between threads;
    // each lives as long as its thread, one per file path.
    thread_local std::map<QString, std::unique_ptr<SettingsStore>> handles;
    std::unique_ptr<SettingsStore>& handle = handles[filePath];
    if (!handle)
        handle = std::make_unique<SettingsStore>(filePath);
    return *handle;
}

void Queue(const QString& filePath, std::function<void(SettingsStore&)> write) {
    ProgramDiskWriter()->post([filePath, write = std::move(write)] {
        try {
            write(WriterHandle(filePath));
        } catch (const SumquillError& error) {
            TellWriteFailure(error.message());
        }
    });
}

} // namespace

void StoreSettings(SettingsStore& store, const QList<SettingText>& values) {
    if (values.isEmpty())
        return;
    if (!ProgramDiskWriter()) {
        WriteSettings(store, values);
        return;
    }
    const QString filePath = store.filePath();
    // The marks are kept in the order of the values, so that forget pairs each value with its own
    // mark by index.
    QList<quint64> marks;
    for (const SettingText& value : values)
        marks << MarkSettingPending(filePath, value.section, value.name, value.text);
    Queue(filePath, [values, marks, filePath](SettingsStore& handle) {
        const auto forget = [&] {
            for (qsizetype i = 0; i < values.size(); ++i)
                ClearPendingSetting(filePath, values[i].section, values[i].name, marks[i]);
        };
        try {
            WriteSettings(handle, values);
        } catch (...) {
            // Clears the pending marks even on failure, then rethrows so that Queue reports the
            // error.
            forget();
            throw;
        }
        forget();
    });
}

void CountAnswer(SettingsStore& store, const SettingDefinition& counter) {
    if (!ProgramDiskWriter()) {
        UpdateCounter(store, counter);
        return;
    }
    // The definitions live as long as the program.
    Queue(store.filePath(),
          [setting = &counter](SettingsStore& handle) { UpdateCounter(handle, *setting); });
}
