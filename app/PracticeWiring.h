#pragma once

// What the player has to practise, for the main window's level menu, and the
// practice set a grown-up starts from the progress window.

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

class History;
class TForm1;

// The history to read from, asked for on the disk writer's thread; null while
// no answer has ever been kept, so that nothing is opened for this alone.
using PracticeHistorySource = std::function<History*()>;
// Tells the grown-up something, over the window.
using PracticeNotice = std::function<void(TForm1& window, const QString& text)>;

// Keeps the window told which facts wait. They are worked out on the disk
// writer's thread, behind the answers already sent there, and handed to the
// window by a queued call: once the window has first been painted, after every
// set, and when the player changes.
void FollowPracticeWaiting(TForm1& window, PracticeHistorySource history);

// The player is now the child with this id (0 where there is only one child),
// or the guest, whose answers are not kept and who has nothing to practise.
void PracticePlayerChanged(TForm1& window, std::optional<qint64> child);

// "Practise these" in the progress window: the child's practice set of
// `operation`, from the operation menu. When none of its facts is due, the
// grown-up is told so and the operation's level menu offers the ordinary set.
void StartPractice(TForm1& window, qint64 child, int operation,
                   const PracticeNotice& tell = nullptr);
