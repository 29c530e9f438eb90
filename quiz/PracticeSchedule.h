#pragma once

// Which facts a child should practise, and when: Leitner boxes worked out
// afresh from the stored answers every time, so there is no second record
// that could drift from the history.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <compare>
#include <map>
#include <optional>

// One number fact as the generator asks it: "7 x 8 = ?" is multiplication 7, 8.
struct Fact {
    int operation = 0; // 1 addition, 2 subtraction, 3 multiplication, 4 division
    int level = 0;     // 1 to 3
    int left = 0;
    int right = 0;

    // The text the generator shows for it ("7 x 8 = ?").
    QString questionText() const;
    qint64 answer() const;

    // The fact behind a question text the generator wrote; nothing for any
    // other text, or for operands outside the level's ranges.
    static std::optional<Fact> fromQuestionText(int operation, int level, const QString& text);

    auto operator<=>(const Fact&) const = default;
};

// One solved question as the history keeps it.
struct StoredAnswer {
    qint64 childId = 0;
    Fact fact;
    QDateTime shown;
    // No wrong click before the right one.
    bool firstTryRight = false;
};

// A missed fact goes to box 1, due at once. Answered right at the first try
// while due, it moves up a box and waits the box's days; missed at any time,
// it goes back to box 1; answered right while due in the last box, it is learned.
namespace Leitner {
inline constexpr int BoxCount = 5;
// Days a fact waits in each box before it is due again, box 1 first.
inline constexpr std::array<int, BoxCount> WaitDays = {0, 1, 2, 4, 8};
} // namespace Leitner

struct FactState {
    Fact fact;
    int box = 0;          // 1 to BoxCount while being learnt; 0 otherwise
    bool learned = false; // went past the last box and was not missed since
    bool everMissed = false;
    QDate dueOn; // while in a box: the first day it is due
    QDateTime lastShown;
};

class PracticeSchedule {
public:
    // The schedule of one child at `now`, from every stored answer (others'
    // answers are skipped). Days are calendar days at `now`'s offset from UTC.
    PracticeSchedule(const QList<StoredAnswer>& answers, qint64 childId, const QDateTime& now);

    // Facts due now, the most urgent first: box 1, then by the day they fell due.
    // An operation or level of 0 means any.
    QList<Fact> due(int operation = 0, int level = 0) const;
    QList<Fact> learned(int operation = 0, int level = 0) const;
    // Facts the child answers right and need no practice: answered, and in no box.
    QList<Fact> known(int operation, int level) const;
    // How many facts are due: what the level menu says is waiting.
    int waiting(int operation, int level = 0) const { return int(due(operation, level).size()); }

    const FactState* state(const Fact& fact) const;
    bool isDue(const FactState& state) const;
    QDate today() const { return Today; }

private:
    template <typename Keep> QList<Fact> facts(int operation, int level, Keep keep) const;

    std::map<Fact, FactState> States;
    QDate Today;
};
