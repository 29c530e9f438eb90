#pragma once

// The entry point of the module "history" (libsumquill_history.so), declared
// once for the module that defines it and the program that loads it.

#include <QString>
#include <QtGlobal>

class History;

// The SQLite history of the file at `path`; the caller owns it.
extern "C" Q_DECL_EXPORT History* SumquillOpenHistory(const QString& path);

class QObject;

// Sends the solved questions of the history at `path` to the school's server
// named in the system settings, from a thread of its own, for as long as the
// returned object lives; null when no server is named or the name is refused
// (said on standard error). The caller owns it.
extern "C" Q_DECL_EXPORT QObject* SumquillStartSchoolSync(const QString& path);
