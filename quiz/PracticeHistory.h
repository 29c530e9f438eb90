#pragma once

// The practice schedule read from the history of answers.

#include "History.h"
#include "PracticeSchedule.h"

// The child's answers as the schedule reads them; questions that are no fact
// of their level (a history from another version, a hand-edited file) are left out.
QList<StoredAnswer> StoredAnswersOf(qint64 child, const QList<KeptAnswer>& kept);

// The schedule of `child` over every operation, at `now`. Throws what the
// history throws.
PracticeSchedule ReadPracticeSchedule(History& history, qint64 child, const QDateTime& now);
