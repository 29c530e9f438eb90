#pragma once

// The four choices of a practice question: the right answer among near
// misses a child could really arrive at, so that neither the last digit nor
// the size alone gives it away.

#include "PracticeSchedule.h"
#include "QuestionGenerator.h"

#include <array>

class PracticeChoices {
public:
    // The question of `fact` as the window shows any question: the generator's
    // text, four different whole numbers of the right answer's length, none
    // negative, the right one in a place drawn uniformly.
    QuestionRecord question(const Fact& fact, QuizRandom& random);

private:
    // How often the right answer was the smallest, second, third and largest
    // choice, per operation and level: small answers (a quotient of 1 has
    // only 0 below it) would otherwise make "the smallest" a good guess.
    std::array<std::array<std::array<int, 4>, 3>, 4> RankCounts{};
};
