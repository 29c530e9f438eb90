#include "PracticeSet.h"

#include <algorithm>

namespace {

// A fact of the level the child has not got in a box, for a child whose
// history holds too few known ones. The generator draws it, so it is a fact
// an ordinary set could ask.
std::optional<Fact> freshFact(int operation, int level, const QList<PracticeItem>& taken,
                              const PracticeSchedule& schedule, QuizRandom& random) {
    // Division at level 1 has 23 facts; a few dozen draws find a free one.
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto fact = Fact::fromQuestionText(
            operation, level, GenerateQuestion(operation, level, random).QuestionText);
        if (!fact)
            continue;
        const FactState* state = schedule.state(*fact);
        const bool inABox = state && state->box > 0;
        const bool inSet = std::ranges::any_of(
            taken, [&](const PracticeItem& item) { return item.fact == *fact; });
        if (!inABox && !inSet)
            return fact;
    }
    return std::nullopt;
}

template <typename T> void shuffle(QList<T>& list, QuizRandom& random) {
    for (qsizetype i = list.size() - 1; i > 0; --i)
        list.swapItemsAt(i, random.draw(int(i + 1)));
}

} // namespace

PracticeSet PracticeSet::plan(const PracticeSchedule& schedule, int operation, QuizRandom& random) {
    QList<PracticeItem> fresh;
    QList<PracticeItem> reviews;
    for (const Fact& fact : schedule.due(operation)) {
        const bool isNew = schedule.state(fact)->box == 1;
        auto& list = isNew ? fresh : reviews;
        if (list.size() < (isNew ? MaxNew : MaxReviews))
            list.append({fact, isNew ? PracticeItem::Kind::New : PracticeItem::Kind::Review});
    }
    PracticeSet set;
    if (fresh.isEmpty() && reviews.isEmpty())
        return set;

    // Unknown facts early and one apart, reviews next, known facts last, where
    // a missed question can take one's place a few questions on.
    QList<std::optional<PracticeItem>> places(Size);
    for (qsizetype i = 0; i < fresh.size(); ++i)
        places[2 * i] = fresh[i];
    auto nextReview = reviews.cbegin();
    for (auto& slot : places)
        if (!slot && nextReview != reviews.cend())
            slot = *nextReview++;

    // Known facts at the levels of the due ones, in turn.
    QList<PracticeItem> due = fresh + reviews;
    QList<Fact> known;
    QList<int> levels;
    for (const PracticeItem& item : due)
        if (!levels.contains(item.fact.level))
            levels.append(item.fact.level);
    std::ranges::sort(levels);
    QList<QList<Fact>> knownByLevel;
    for (int level : levels) {
        knownByLevel.append(schedule.known(operation, level));
        shuffle(knownByLevel.back(), random);
    }
    int turn = 0;
    for (auto& slot : places) {
        if (slot)
            continue;
        const qsizetype at = turn++ % levels.size();
        const int level = levels[at];
        QList<Fact>& pool = knownByLevel[at];
        if (!pool.isEmpty()) {
            slot = PracticeItem{pool.takeLast(), PracticeItem::Kind::Known};
            continue;
        }
        QList<PracticeItem> taken;
        for (const auto& other : places)
            if (other)
                taken.append(*other);
        if (const auto fact = freshFact(operation, level, taken, schedule, random))
            slot = PracticeItem{*fact, PracticeItem::Kind::Known};
    }
    for (const auto& slot : places)
        if (slot)
            set.Items.append(*slot);
    return set;
}

bool PracticeSet::askAgain(qsizetype index) {
    if (index < 0 || index >= Items.size())
        return false;
    const PracticeItem missed = Items[index];
    if (missed.kind == PracticeItem::Kind::Again)
        return false;
    const PracticeItem again{missed.fact, PracticeItem::Kind::Again};
    for (qsizetype i = index + 1 + AgainAfter; i < Items.size(); ++i) {
        if (Items[i].kind == PracticeItem::Kind::Known) {
            Items[i] = again;
            return true;
        }
    }
    if (missed.kind == PracticeItem::Kind::Known)
        return false;
    Items.append(again);
    return true;
}
