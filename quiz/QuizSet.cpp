// The rules of a set of ten questions; QtCore only.
#include "QuizSet.h"

QuizSet::QuizSet(QObject* parent) : QObject(parent) {}

void QuizSet::chooseOperation(int operation) {
    State.Operation = qint16(operation);
}

void QuizSet::chooseLevel(int level) {
    State.Level = qint16(level);
}

void QuizSet::startPractice(const PracticeSet& set) {
    if (set.isEmpty())
        return;
    Practice = set;
    State.Operation = qint16(set.at(0).fact.operation);
}

int QuizSet::questionsInSet() const {
    return Practice ? int(Practice->size()) : QuestionsPerSet;
}

const QuestionRecord& QuizSet::showQuestion() {
    State.MissedThisQuestion = false;
    ClicksOnQuestion = 0;
    WrongClicksBeforeSolved = 0;
    Solved = false;
    SetRunning = true;
    if (Practice && State.QuestionIndex < Practice->size()) {
        // A practice set mixes levels: the question says which one it is.
        const Fact& fact = Practice->at(State.QuestionIndex).fact;
        State.Level = qint16(fact.level);
        Question = Choices.question(fact, Random);
    } else {
        Question = GenerateQuestion(State.Operation, State.Level, Random);
    }
    emit questionShown(State.Operation, State.Level, Question.QuestionText, Question.CorrectAnswer);
    return Question;
}

bool QuizSet::judge(int choice) {
    // Compared character for character: a question whose choices all differ
    // from its answer can never be solved.
    const bool right = Question.choice(choice) == Question.CorrectAnswer;
    const bool firstTry = ClicksOnQuestion++ == 0;
    if (!right) {
        // Planned at the first miss, so that the set's length is known before Next.
        if (Practice && !State.MissedThisQuestion)
            Practice->askAgain(State.QuestionIndex);
        State.MissedThisQuestion = true;
        if (!Solved)
            ++WrongClicksBeforeSolved;
    }
    emit answerJudged(right, firstTry);
    if (right && !Solved) {
        Solved = true;
        emit questionSolved(WrongClicksBeforeSolved);
    } else if (!right && Solved) {
        emit wrongAfterSolved();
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
    const int total = questionsInSet();
    if (State.QuestionIndex != total)
        return false;
    SetRunning = false;
    Practice.reset();
    emit setFinished(total, State.CorrectCount, State.WrongCount);
    return true;
}

void QuizSet::leave() {
    if (SetRunning)
        emit setLeft(State.QuestionIndex);
    SetRunning = false;
    Practice.reset();
    State.QuestionIndex = 0;
    State.WrongCount = 0;
    State.CorrectCount = 0;
}
