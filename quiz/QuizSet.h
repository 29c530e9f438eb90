#pragma once

#include "PracticeChoices.h"
#include "PracticeSet.h"
#include "QuestionGenerator.h"

#include <QObject>

#include <optional>

// The state of a set of ten questions, as the window and tests read it.
struct SetState {
    qint16 Operation = 0; // 1 addition, 2 subtraction, 3 multiplication, 4 division
    qint16 Level = 0;     // 1 to 3
    int QuestionIndex = 0;
    bool MissedThisQuestion = false;
    int CorrectCount = 0;
    int WrongCount = 0;
};

// The rules of a set of ten questions, apart from any window: the choice of
// operation and level, the question on view, each answer judged, what Next
// counts, and the set's end with its figures. It reports what happened through
// signals, so that whoever keeps a record needs no window either.
class QuizSet : public QObject {
    Q_OBJECT

public:
    static constexpr int QuestionsPerSet = 10;

    explicit QuizSet(QObject* parent = nullptr);

    const SetState& state() const { return State; }
    const QuestionRecord& question() const { return Question; }
    QuizRandom& random() { return Random; }

    void chooseOperation(int operation);
    void chooseLevel(int level);
    // The next set plays `set`'s facts with near-miss choices instead of drawn
    // questions, a missed one coming back later in the set, until it ends or
    // is left. An empty set changes nothing.
    void startPractice(const PracticeSet& set);
    bool isPractice() const { return Practice.has_value(); }
    // Ten, or the practice set's length, which grows when a missed fact can only
    // come back at its end: read it again after a wrong answer.
    int questionsInSet() const;

    // A new question of the chosen operation and level, not yet missed.
    const QuestionRecord& showQuestion();
    // Judges choice 1 to 4 of the question on view: true when it is the right
    // answer. Every click is judged, also after the question is solved.
    bool judge(int choice);
    // The question with its answer in place of the "?", once solved.
    QString solvedText() const;
    // Closes the question on view, counting it right when no wrong answer was
    // clicked on it. True when that was the set's last question: its figures
    // have then been reported and the set is over.
    bool next();
    // Back: the set is abandoned and its counts start again; the operation and
    // level stay until the next choice replaces them.
    void leave();

signals:
    void questionShown(int operation, int level, const QString& text, const QString& rightAnswer);
    void answerJudged(bool right, bool firstTry);
    // The first right click on a question, with the wrong clicks before it.
    void questionSolved(int wrongClicks);
    // A wrong click on a question already solved, which now counts as missed.
    void wrongAfterSolved();
    void setFinished(int total, int correct, int wrong);
    // A set left by Back before its end, with how many questions were closed.
    void setLeft(int answered);

private:
    SetState State;
    QuestionRecord Question;
    QuizRandom Random;
    int ClicksOnQuestion = 0;
    int WrongClicksBeforeSolved = 0;
    bool Solved = false;
    bool SetRunning = false;
    std::optional<PracticeSet> Practice;
    PracticeChoices Choices;
};
