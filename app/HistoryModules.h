#pragma once

#include <QStringList>

class History;
class QWidget;

// The history of answers and the progress window live in modules of their
// own, loaded the first time they are needed, so that start-up maps neither
// Qt SQL nor Qt Charts.

// This user's history, opened from the module "history" at the first call.
// Throws SumquillError when the module cannot be loaded.
History& UserHistory();

// The progress window over this user's history, shown modally; `lines` are
// the pack as the main window reads it.
void OpenProgressWindow(QWidget* parent, const QStringList& lines);
