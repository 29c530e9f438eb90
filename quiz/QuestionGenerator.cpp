#include "QuestionGenerator.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace {

enum class Operation { Addition = 1, Subtraction, Multiplication, Division };

// An operand is low + r(count).
struct OperandRange {
    int low;
    int count;
};

struct LevelRanges {
    OperandRange left;
    OperandRange right;
};

// Level 1: one digit and one digit; level 2: two digits and one; level 3: two and two.
constexpr std::array<LevelRanges, 3> Levels = {{
    {{1, 9}, {1, 9}},
    {{10, 90}, {1, 9}},
    {{10, 90}, {10, 90}},
}};

constexpr std::array<QString QuestionRecord::*, QuestionRecord::ChoiceCount> ChoiceFields = {
    &QuestionRecord::Choice1, &QuestionRecord::Choice2, &QuestionRecord::Choice3,
    &QuestionRecord::Choice4};

using Choices = std::array<QString, QuestionRecord::ChoiceCount>;
using WrongValues = std::array<std::int32_t, QuestionRecord::ChoiceCount - 1>;

struct Operands {
    std::int64_t left;
    std::int64_t right;
};

// The caller sends 4 for every code but 1 to 3, so we read codes the same way. Any level
// takes the nearest real one, which keeps the rejection loops below finite.
Operation operationFromCode(int code) {
    return code >= 1 && code <= 3 ? static_cast<Operation>(code) : Operation::Division;
}

const LevelRanges& rangesOfLevel(int level) {
    return Levels[static_cast<std::size_t>(std::clamp(level, 1, 3) - 1)];
}

QChar signOf(Operation operation) {
    switch (operation) {
    case Operation::Addition:
        return u'+';
    case Operation::Subtraction:
        return u'-';
    case Operation::Multiplication:
        return u'x';
    case Operation::Division:
        break;
    }
    return u':';
}

// The result of a question; division truncates, which is exact for accepted operands.
std::int64_t resultOf(Operation operation, Operands operands) {
    switch (operation) {
    case Operation::Addition:
        return operands.left + operands.right;
    case Operation::Subtraction:
        return operands.left - operands.right;
    case Operation::Multiplication:
        return operands.left * operands.right;
    case Operation::Division:
        break;
    }
    return operands.left / operands.right;
}

// Left operand first, then right: the order in which the draws are made.
Operands drawOperands(const LevelRanges& ranges, QuizRandom& random) {
    const std::int64_t left = ranges.left.low + random.draw(ranges.left.count);
    const std::int64_t right = ranges.right.low + random.draw(ranges.right.count);
    return {left, right};
}

// Subtraction needs a > b (always so at level 2, so testing it there draws nothing more);
// division needs a whole multiple.
bool acceptable(Operation operation, Operands operands) {
    switch (operation) {
    case Operation::Subtraction:
        return operands.left > operands.right;
    case Operation::Division:
        return operands.left % operands.right == 0;
    case Operation::Addition:
    case Operation::Multiplication:
        break;
    }
    return true;
}

Operands drawQuestionOperands(Operation operation, const LevelRanges& ranges, QuizRandom& random) {
    Operands operands = drawOperands(ranges, random);
    while (!acceptable(operation, operands))
        operands = drawOperands(ranges, random);
    return operands;
}

// A wrong value answers another random question of the same kind, with no test on its
// operands. The positivity test matters only for subtraction and division at levels 1
// and 3; everywhere else it always passes and draws nothing.
WrongValues drawWrongValues(Operation operation, const LevelRanges& ranges, QuizRandom& random) {
    WrongValues values;
    do {
        for (auto& value : values)
            value = static_cast<std::int32_t>(resultOf(operation, drawOperands(ranges, random)));
    } while (std::ranges::any_of(values, [](std::int32_t value) { return value <= 0; }));
    return values;
}

bool pairwiseDifferent(const Choices& choices) {
    for (std::size_t i = 0; i < choices.size(); ++i)
        for (std::size_t j = i + 1; j < choices.size(); ++j)
            if (choices[i] == choices[j])
                return false;
    return true;
}

// The right answer keeps its slot (0 to 3); the other choices take the wrong values in
// ascending order of their numbers. Attempts repeat until the four texts differ.
Choices drawChoices(Operation operation, const LevelRanges& ranges, const QString& correctAnswer,
                    std::size_t slot, QuizRandom& random) {
    Choices choices;
    do {
        choices[slot] = correctAnswer;
        const WrongValues wrong = drawWrongValues(operation, ranges, random);
        auto next = wrong.begin();
        for (std::size_t i = 0; i < choices.size(); ++i)
            if (i != slot)
                choices[i] = QString::number(*next++);
    } while (!pairwiseDifferent(choices));
    return choices;
}

} // namespace

void QuizRandom::seedFromClock() {
    seed(static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
}

int QuizRandom::draw(int n) {
    if (n < 1)
        return 0;
    return std::uniform_int_distribution<int>(0, n - 1)(engine_);
}

const QString& QuestionRecord::choice(int n) const {
    static const QString none;
    if (n < 1 || n > ChoiceCount)
        return none;
    return this->*ChoiceFields[static_cast<std::size_t>(n - 1)];
}

QuestionRecord GenerateQuestion(int operationCode, int level, QuizRandom& random) {
    const Operation operation = operationFromCode(operationCode);
    const LevelRanges& ranges = rangesOfLevel(level);
    const Operands operands = drawQuestionOperands(operation, ranges, random);

    QuestionRecord question;
    question.QuestionText = QString::number(operands.left) + u' ' + signOf(operation) + u' ' +
                            QString::number(operands.right) + QStringLiteral(" = ?");
    question.CorrectAnswer = QString::number(resultOf(operation, operands));

    // s - 1, drawn once: the right answer keeps its place through every redraw.
    const auto slot = static_cast<std::size_t>(random.draw(QuestionRecord::ChoiceCount));
    const Choices choices = drawChoices(operation, ranges, question.CorrectAnswer, slot, random);
    for (std::size_t i = 0; i < choices.size(); ++i)
        question.*ChoiceFields[i] = choices[i];
    return question;
}
