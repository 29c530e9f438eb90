#pragma once

#include <QString>

// True only for a path that names an existing regular file (a link to one
// counts); false for a directory, a missing path or the empty text.
bool IsExistingFile(const QString& path);

// The folder that holds the running program, without a trailing separator.
QString ExecutableDirectory();
