#include "PracticeChoices.h"

#include <QList>
#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace {

using Lures = std::array<qint64, QuestionRecord::ChoiceCount - 1>;
// On the stack: a question's choices are made without a heap allocation in
// the common case, which keeps a sanitized build's million-question test quick.
using Steps = QVarLengthArray<qint64, 12>;
using LureSets = QVarLengthArray<Lures, 24>;

int digitCount(qint64 n) {
    int digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

bool sameSize(qint64 answer, qint64 value) {
    return value >= 0 && digitCount(value) == digitCount(answer);
}

// Steps that change the last digit and keep the size: one or two off, and the
// slips of each operation, signed as they happen.
Steps sideSteps(const Fact& fact) {
    Steps steps{1, -1, 2, -2};
    const qint64 answer = fact.answer();
    switch (fact.operation) {
    case 3: // the neighbouring facts of both tables: 6 x 8 or 7 x 9 for 7 x 8
        steps << fact.left << -fact.left << fact.right << -fact.right;
        break;
    case 2: { // the smaller digit taken from the larger in every column: 47 - 28 = 21
        qint64 slip = 0;
        qint64 place = 1;
        for (int left = fact.left, right = fact.right; left > 0 || right > 0;
             left /= 10, right /= 10, place *= 10)
            slip += std::abs(left % 10 - right % 10) * place;
        steps << slip - answer;
        break;
    }
    case 4: // the divisor for the quotient: 7 for 56 : 7
        steps << fact.right - answer;
        break;
    default:
        break;
    }
    Steps kept;
    for (qint64 step : steps)
        if (step % 10 != 0 && !kept.contains(step))
            kept.append(step);
    return kept;
}

int rankOf(qint64 answer, const Lures& lures) {
    return int(std::ranges::count_if(lures, [&](qint64 lure) { return lure < answer; }));
}

// Lure sets that leave the right answer with `rank` choices below it.
// Answers of two digits or more stand in a square of four: one step aside
// and ten up or down, so each choice shares its last digit with one other
// and its tens with another. One-digit answers take digits near them.
LureSets luresAtRank(const Fact& fact, const Steps& steps, int rank) {
    const qint64 answer = fact.answer();
    LureSets sets;
    if (answer >= 10) {
        const auto fits = [&](const Lures& lures) {
            return std::ranges::all_of(lures, [&](qint64 v) { return sameSize(answer, v); }) &&
                   rankOf(answer, lures) == rank;
        };
        for (qint64 step : steps)
            for (qint64 ten : {10, -10})
                if (const Lures lures{answer + step, answer + ten, answer + step + ten};
                    fits(lures))
                    sets.append(lures);
        if (!sets.isEmpty())
            return sets;
        // Near the end of a size (10 has no two-digit number ten below it) no
        // square fits every place: the slip of ten and two steps aside.
        for (qint64 ten : {10, -10})
            for (qsizetype i = 0; i < steps.size(); ++i)
                for (qsizetype j = i + 1; j < steps.size(); ++j)
                    if (const Lures lures{answer + steps[i], answer + steps[j], answer + ten};
                        fits(lures))
                        sets.append(lures);
        return sets;
    }
    const int below = rank;
    const int above = 3 - rank;
    if (answer < below || 9 - answer < above)
        return sets;
    // The nearest digits on each side, one more than needed so that the set varies.
    QList<qint64> low;
    for (qint64 v = answer - 1; v >= 0 && low.size() < below + 1; --v)
        low.append(v);
    QList<qint64> high;
    for (qint64 v = answer + 1; v <= 9 && high.size() < above + 1; ++v)
        high.append(v);
    // Every way of taking `below` of the low ones and `above` of the high ones.
    const auto subsets = [](const QList<qint64>& from, int count) {
        QList<QList<qint64>> result;
        const int n = int(from.size());
        for (int mask = 0; mask < (1 << n); ++mask) {
            if (std::popcount(unsigned(mask)) != count)
                continue;
            QList<qint64> subset;
            for (int i = 0; i < n; ++i)
                if (mask & (1 << i))
                    subset.append(from[i]);
            result.append(subset);
        }
        return result;
    };
    for (const auto& lowPart : subsets(low, below))
        for (const auto& highPart : subsets(high, above)) {
            const QList<qint64> all = lowPart + highPart;
            sets.append({all[0], all[1], all[2]});
        }
    return sets;
}

} // namespace

QuestionRecord PracticeChoices::question(const Fact& fact, QuizRandom& random) {
    auto& counts = RankCounts[std::size_t(std::clamp(fact.operation, 1, 4) - 1)]
                             [std::size_t(std::clamp(fact.level, 1, 3) - 1)];
    std::array<LureSets, 4> options;
    const Steps steps = sideSteps(fact);
    int fewest = -1;
    for (std::size_t rank = 0; rank < options.size(); ++rank) {
        options[rank] = luresAtRank(fact, steps, int(rank));
        if (!options[rank].isEmpty() && (fewest < 0 || counts[rank] < fewest))
            fewest = counts[rank];
    }
    // A rank used no more than a little above the least used one that fits:
    // random enough to tell nothing, balanced enough that the right answer is
    // the smallest or the largest no more often than any other place.
    constexpr int Slack = 3;
    QVarLengthArray<int, 4> ranks;
    for (std::size_t rank = 0; rank < options.size(); ++rank)
        if (!options[rank].isEmpty() && counts[rank] <= fewest + Slack)
            ranks.append(int(rank));
    const int rank = ranks[random.draw(int(ranks.size()))];
    ++counts[std::size_t(rank)];
    const LureSets& sets = options[std::size_t(rank)];
    Lures lures = sets[random.draw(int(sets.size()))];

    QuestionRecord question;
    question.QuestionText = fact.questionText();
    question.CorrectAnswer = QString::number(fact.answer());
    const int slot = random.draw(QuestionRecord::ChoiceCount);
    for (std::size_t i = lures.size() - 1; i > 0; --i)
        std::swap(lures[i], lures[std::size_t(random.draw(int(i + 1)))]);
    constexpr std::array<QString QuestionRecord::*, QuestionRecord::ChoiceCount> fields = {
        &QuestionRecord::Choice1, &QuestionRecord::Choice2, &QuestionRecord::Choice3,
        &QuestionRecord::Choice4};
    auto next = lures.begin();
    for (int n = 0; n < QuestionRecord::ChoiceCount; ++n)
        question.*fields[std::size_t(n)] =
            n == slot ? question.CorrectAnswer : QString::number(*next++);
    return question;
}
