#pragma once

// A practice set: the facts a child has due, a few unknown ones at a time
// among facts the child knows, each missed one asked again later in the set.

#include "PracticeSchedule.h"
#include "QuestionGenerator.h"

#include <QList>

struct PracticeItem {
    enum class Kind {
        New,    // in box 1: missed lately, not known yet
        Review, // due in a higher box
        Known,  // a fact the child answers right, between the others
        Again,  // a missed question asked once more
    };
    Fact fact;
    Kind kind = Kind::Known;
};

class PracticeSet {
public:
    static constexpr int Size = 10;
    // Few unknown facts at a time keep a child right most of the time.
    static constexpr int MaxNew = 3;
    static constexpr int MaxReviews = 4;
    // A missed fact comes back after at least this many other questions.
    static constexpr int AgainAfter = 2;

    // The set for `operation` at `schedule`'s time; empty when nothing of that
    // operation is due, which is the caller's cue to offer the ordinary set.
    static PracticeSet plan(const PracticeSchedule& schedule, int operation, QuizRandom& random);

    bool isEmpty() const { return Items.isEmpty(); }
    qsizetype size() const { return Items.size(); }
    const PracticeItem& at(qsizetype index) const { return Items.at(index); }
    const QList<PracticeItem>& items() const { return Items; }

    // The question at `index` was missed: it is asked again later, in place of
    // a known fact still to come, or, for a due fact when none is left, at the
    // end. A question asked again is not asked a third time. True when it will be.
    bool askAgain(qsizetype index);

private:
    QList<PracticeItem> Items;
};
