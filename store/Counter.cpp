#include "Counter.h"

#include "ColourText.h"
#include "Error.h"
#include "SettingsStore.h"
#include "SettingsTable.h"

#include <limits>

void UpdateCounter(SettingsStore& store, const SettingDefinition& counter) {
    // Two copies clicked at once must not both read 41 and both write 42.
    const StoreLock lock(store);
    QString next = QStringLiteral("1");
    try {
        // Read in 64 bits: a lifetime count past 2147483647 keeps counting.
        const auto count = ParseIntegerText(ReadSetting(store, counter), 64);
        if (count && *count < std::numeric_limits<std::int64_t>::max())
            next = QString::number(*count + 1);
    } catch (const SumquillError&) {
        // A value of another type is replaced like any other unreadable count.
    }
    WriteSetting(store, counter, next);
}
