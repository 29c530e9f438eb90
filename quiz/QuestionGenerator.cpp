#include "QuestionGenerator.h"

// Placeholder until the question generator lands.
void QuizRandom::seedFromClock() {}
int QuizRandom::draw(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }
QuestionRecord GenerateQuestion(int, int, QuizRandom&) { return {}; }
