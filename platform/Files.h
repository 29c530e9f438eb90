#pragma once

#include <QString>

// True only for a path that names an existing regular file (a link to one
// counts); false for a directory, a missing path or the empty text.
bool IsExistingFile(const QString& path);

// A descriptor open for reading on the file at `path` when that is a regular
// file (a link to one counts), -1 otherwise; close-on-exec. Nothing else is
// opened, not even for a moment: opening a FIFO would release a writer waiting
// on it, and opening a device may act on the device. The file checked is the
// file opened, however the path changes meanwhile.
int OpenRegularFileForReading(const QString& path);

// The folder that holds the running program, without a trailing separator.
QString ExecutableDirectory();
