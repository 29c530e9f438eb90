// The entry point of the module "history": the SQLite history of a file.

#include "SqliteHistory.h"

extern "C" Q_DECL_EXPORT History* SumquillOpenHistory(const QString& path) {
    return new SqliteHistory(path);
}
