#pragma once

// The entry point of the module "history" (libsumquill_history.so), declared
// once for the module that defines it and the program that loads it.

#include <QString>
#include <QtGlobal>

class History;

// The SQLite history of the file at `path`; the caller owns it.
extern "C" Q_DECL_EXPORT History* SumquillOpenHistory(const QString& path);
