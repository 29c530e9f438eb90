#include "HistoryModule.h"

#include "SqliteHistory.h"

History* SumquillOpenHistory(const QString& path) {
    return new SqliteHistory(path);
}
