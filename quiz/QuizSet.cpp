// The rules of a set of ten questions; QtCore only.
#include "QuizSet.h"

QuizSet::QuizSet(QObject* parent) : QObject(parent) {}

void QuizSet::chooseOperation(int operation) {
    State.Operation = qint16(operation);
}

void QuizSet::chooseLevel(int level) {
    State.Level = qint16(level);
}

const QuestionRecord& QuizSet::showQuestion() {
    State.MissedThisQuestion = false;
    ClicksOnQuestion = 0;
    WrongClicksBeforeSolved = 0;
    Solved = false;
    SetRunning = true;
    Question = GenerateQuestion(State.Operation, State.Level, Random);
    emit questionShown(State.Operation, State.Level, Question.QuestionText, Question.CorrectAnswer);
    return Question;
}

bool QuizSet::judge(int choice) {
    // Compared character for character: a question whose choices all differ
    // from its answer can never be solved.
    const bool right = Question.choice(choice) == Question.CorrectAnswer;
    const bool firstTry = ClicksOnQuestion++ == 0;
    if (!right) {
        State.MissedThisQuestion = true;
        if (!Solved)
            ++WrongClicksBeforeSolved;
    }
    emit answerJudged(right, firstTry);
    if (right && !Solved) {
        Solved = true;
        emit questionSolved(WrongClicksBeforeSolved);
    }
    return right;
}

QString QuizSet::solvedText() const {
    // The text ends in "?", which stands for the answer.
    QString text = Question.QuestionText;
    text.chop(1);
    return text + Question.CorrectAnswer;
}

bool QuizSet::next() {
    if (State.MissedThisQuestion)
        ++State.WrongCount;
    else
        ++State.CorrectCount;
    ++State.QuestionIndex;
    if (State.QuestionIndex != QuestionsPerSet)
        return false;
    SetRunning = false;
    emit setFinished(QuestionsPerSet, State.CorrectCount, State.WrongCount);
    return true;
}

void QuizSet::leave() {
    if (SetRunning)
        emit setLeft(State.QuestionIndex);
    SetRunning = false;
    State.QuestionIndex = 0;
    State.WrongCount = 0;
    State.CorrectCount = 0;
}
