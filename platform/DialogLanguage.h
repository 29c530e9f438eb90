#pragma once

#include <QStringList>

// Qt's own dialogs (the file and colour choosers, the buttons of a question it
// words itself) in the language of the loaded pack, from the translations Qt
// ships (qtbase_*.qm). Nothing is read at start-up: the language is noted when
// a pack is loaded, and its translations are read when a dialog is first made.
//
// The note and the translator are kept on the application object, so that a
// module with its own copy of this layer finds the language the program noted.

// Notes the language of the pack at PACKPATH: a shipped pack's own language,
// or the desktop's for a pack of the family's own making.
void NoteDialogLanguage(const QString& packPath);

// The languages noted, best first; none before a pack was loaded.
QStringList NotedDialogLanguages();

// Installs Qt's translations for the noted language, replacing those of a
// language noted before; a language Qt has none for leaves its English words.
// Every dialog of Qt's calls it before it is made.
void LoadDialogTranslations();
