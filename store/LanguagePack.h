#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

// The lines of the loaded language pack, indexed from 0.
using LanguageLines = QStringList;

// Empties `lines`, then fills them with the lines of the file at `path`.
// Throws "Cannot open file "%s". %s" when the file cannot be read or is not a
// regular file (a pipe or a device is refused without waiting on it), and at
// once, unread, when it is larger than 1 MiB; `lines` stay empty then.
void LoadLanguagePack(LanguageLines& lines, const QString& path);

// The lines of a pack file's bytes: UTF-8, or Windows-1252 when the bytes are
// not valid UTF-8. CR LF, LF and CR each end a line, a zero byte ends the text,
// and nothing else is touched (blanks, empty lines and a byte-order mark stay).
LanguageLines ParseLanguagePack(QByteArrayView bytes);

// Line n. Throws "List index out of bounds (%d)" when there is no such line.
const QString& LanguageLine(const LanguageLines& lines, qsizetype n);
