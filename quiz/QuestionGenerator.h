#pragma once

#include <QString>
#include <cstdint>
#include <random>

// The one random number source of the quiz. draw(n) is uniform over 0 to n - 1.
class QuizRandom {
public:
    explicit QuizRandom(std::uint64_t seed = 0) : engine_(seed) {}
    // A copy would replay the same questions; there is one generator per process.
    QuizRandom(const QuizRandom&) = delete;
    QuizRandom& operator=(const QuizRandom&) = delete;

    void seed(std::uint64_t seed) { engine_.seed(seed); }
    void seedFromClock();
    // r(n). For n below 1 there is nothing to choose: 0, and the generator does not advance.
    int draw(int n);

private:
    std::mt19937_64 engine_;
};

// The six strings a question is made of.
struct QuestionRecord {
    static constexpr int ChoiceCount = 4;

    QString QuestionText;
    QString Choice1;
    QString Choice2;
    QString Choice3;
    QString Choice4;
    QString CorrectAnswer;

    // Choice n, for n from 1 to ChoiceCount; an empty text for any other n.
    const QString& choice(int n) const;
};

// Operation 1 addition, 2 subtraction, 3 multiplication, 4 division; level 1 to 3.
// Like the caller, any operation other than 1 to 3 is division; a level outside 1 to 3
// is taken as the nearest of them.
QuestionRecord GenerateQuestion(int operation, int level, QuizRandom& random);
