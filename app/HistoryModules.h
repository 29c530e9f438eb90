#pragma once

#include "Children.h"
#include "ProgressSetup.h"

#include <QStringList>
#include <functional>

class History;
class QObject;
class QWidget;
class TForm1;

// The history of answers and the progress window live in modules of their
// own, loaded the first time they are needed, so that start-up maps neither
// Qt SQL nor Qt Charts.

// This user's history for the progress window, opened from the module
// "history" at the first call. Throws SumquillError when the module cannot be
// loaded. The answers are written through a history of their own, on the
// disk writer's thread.
History& UserHistory();

// The progress window over this user's history, shown modally; `lines` are
// the pack as the main window reads it.
void OpenProgressWindow(QWidget* parent, const QStringList& lines, ProgressSetup setup = {});

// Keeps the sets played in `window` in the history, through a recorder the
// window owns that follows the window's set, for the player of the window's
// Playing when it has one.
void KeepHistory(TForm1& window);
// The same over the history `history` gives, asked for where it is written.
void KeepHistoryIn(TForm1& window, std::function<History&()> history);

// The children kept in this user's history. Each call runs on the disk
// writer's thread, behind the answers sent before it, and the caller waits
// for it: a child is never removed or renamed under a set still being written.
Children& HistoryChildren();

// The children, read on the disk writer's thread at start: none while there
// is no history file, which is then neither made nor is its module loaded.
QList<Child> ChildrenAtStart();

// How long the progress window waits for the answers queued before it opens.
inline constexpr int ProgressWaitMs = 1000;

// The progress window over `window`, once what its recorder sent is written.
void OpenProgressWindow(TForm1& window);

// At school, where the administrator names a server, starts sending the
// history's answers there once the event loop runs; elsewhere loads nothing.
void SendHistoryToSchool(QObject& owner);
