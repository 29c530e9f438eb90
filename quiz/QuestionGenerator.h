#pragma once

#include <QString>
#include <cstdint>
#include <random>

// The one random number source of the quiz. draw(n) is uniform over 0 to n - 1.
class QuizRandom {
public:
    explicit QuizRandom(std::uint64_t seed = 0) : engine_(seed) {}
    void seed(std::uint64_t seed) { engine_.seed(seed); }
    void seedFromClock();
    int draw(int n);

private:
    std::mt19937_64 engine_;
};

// The six strings a question is made of.
struct QuestionRecord {
    QString QuestionText;
    QString Choice1;
    QString Choice2;
    QString Choice3;
    QString Choice4;
    QString CorrectAnswer;
};

// Operation 1 addition, 2 subtraction, 3 multiplication, 4 division; level 1 to 3.
QuestionRecord GenerateQuestion(int operation, int level, QuizRandom& random);
