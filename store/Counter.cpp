#include "Counter.h"

#include "ColourText.h"
#include "SettingsStore.h"
#include "SettingsTable.h"

#include <limits>

void UpdateCounter(SettingsStore& store, const SettingDefinition& counter) {
    UpdateSetting(store, SectionOf(counter), NameOf(counter),
                  [](const std::optional<QString>& current) {
                      // Read in 64 bits: a lifetime count past 2147483647 keeps counting. A
                      // value of another type is replaced like any other unreadable count.
                      const auto count = current ? ParseIntegerText(*current, 64) : std::nullopt;
                      if (count && *count < std::numeric_limits<std::int64_t>::max())
                          return QString::number(*count + 1);
                      return QStringLiteral("1");
                  });
}
