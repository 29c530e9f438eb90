#pragma once

#include <QString>
#include <QStringList>

// The lines of the loaded language pack, indexed from 0.
using LanguageLines = QStringList;

// Empties `lines`, then fills them with the lines of the file at `path`.
// Throws "Cannot open file "%s". %s" when the file cannot be read.
void LoadLanguagePack(LanguageLines& lines, const QString& path);

// Line n. Throws "List index out of bounds (%d)" when there is no such line.
const QString& LanguageLine(const LanguageLines& lines, qsizetype n);
