// The rules of a set, without a window: judging, what Next counts, the set's
// end and its figures, Back, and what is reported along the way.
#include "QuizSet.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The choice that is the right answer, 1 to 4.
int RightChoice(const QuizSet& set) {
    // Compares each choice's text with the correct answer and returns the first match; returns 0
    // when no choice matches.
    for (int i = 1; i <= QuestionRecord::ChoiceCount; ++i)
        if (set.question().choice(i) == set.question().CorrectAnswer)
            return i;
    return 0;
}

// Takes the choice after the right one, wrapping round: with ChoiceCount 4, right 2 gives 2 % 4 +
// 1 = 3, right 4 gives 4 % 4 + 1 = 1.
int WrongChoice(const QuizSet& set) {
    return RightChoice(set) % QuestionRecord::ChoiceCount + 1;
}

// A set on level 1 of the operation, its questions drawn from a fixed seed.
void Start(QuizSet& set, int operation) {
    // Seeded before the operation and level are chosen and a question is shown, so the drawn
    // questions, and the texts expected by the data rows, repeat on every run.
    set.random().seed(2026);
    set.chooseOperation(operation);
    set.chooseLevel(1);
    set.showQuestion();
}

} // namespace

class QuizSetTest : public QObject {
    Q_OBJECT

private slots:
    void questionAndItsSolvedForm_data();
    void questionAndItsSolvedForm();
    void clicksOnAQuestion_data();
    void clicksOnAQuestion();
    void wholeSet_data();
    void wholeSet();
    void backAbandonsTheSet();
};

// Operations 1 to 4 are addition, subtraction, multiplication and division; under Start's fixed
// seed the right answer sits at choice 2 in every row.
void QuizSetTest::questionAndItsSolvedForm_data() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("solved");
    QTest::addColumn<int>("rightChoice");
    QTest::newRow("addition") << 1 << "3 + 6 = ?"
                              << "3 + 6 = 9" << 2;
    QTest::newRow("subtraction") << 2 << "7 - 1 = ?"
                                 << "7 - 1 = 6" << 2;
    QTest::newRow("multiplication") << 3 << "3 x 6 = ?"
                                    << "3 x 6 = 18" << 2;
    QTest::newRow("division") << 4 << "7 : 1 = ?"
                              << "7 : 1 = 7" << 2;
}

void QuizSetTest::questionAndItsSolvedForm() {
    QFETCH(int, operation);
    QFETCH(QString, question);
    QFETCH(QString, solved);
    QFETCH(int, rightChoice);
    QuizSet set;
    // Made before Start, so the single questionShown from showQuestion is caught.
    QSignalSpy shown(&set, &QuizSet::questionShown);
    Start(set, operation);
    QCOMPARE(set.question().QuestionText, question);
    QCOMPARE(shown.size(), 1);
    // The signal carries operation, level 1, the question text and the correct answer.
    QCOMPARE(shown[0], QVariantList({operation, 1, question, set.question().CorrectAnswer}));
    QCOMPARE(RightChoice(set), rightChoice);
    QCOMPARE(set.solvedText(), solved);
    // judge returns true for the right choice alone, here tried on a fresh question for each of
    // the four choices in turn.
    for (int choice = 1; choice <= QuestionRecord::ChoiceCount; ++choice)
        QCOMPARE(set.judge(choice), choice == rightChoice);
}

// R a right click, W a wrong one, on one question; then Next where it is allowed.
void QuizSetTest::clicksOnAQuestion_data() {
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<bool>("missed");
    QTest::addColumn<int>("solvedAfterWrongClicks"); // -1: never solved
    QTest::newRow("open") << "" << false << -1;
    QTest::newRow("solved") << "R" << false << 0;
    // Two wrong clicks: the question is missed and stays unsolved, so Next is not tried.
    QTest::newRow("missed") << "WW" << true << -1;
    QTest::newRow("solved late") << "WR" << true << 1;
    // A wrong click after the right one still marks the question missed, though it was solved with
    // 0 wrong clicks before.
    QTest::newRow("wrong after solved") << "RW" << true << 0;
    // Two right clicks still give one questionSolved, carrying the 2 wrong clicks made before the
    // first right one.
    QTest::newRow("solved late, clicked on") << "WWRRW" << true << 2;
}

void QuizSetTest::clicksOnAQuestion() {
    QFETCH(QString, clicks);
    QFETCH(bool, missed);
    QFETCH(int, solvedAfterWrongClicks);
    QuizSet set;
    Start(set, 3);
    QSignalSpy judged(&set, &QuizSet::answerJudged);
    QSignalSpy solved(&set, &QuizSet::questionSolved);
    for (QChar click : clicks)
        set.judge(click == u'R' ? RightChoice(set) : WrongChoice(set));

    QCOMPARE(set.state().MissedThisQuestion, missed);
    QCOMPARE(judged.size(), clicks.size());
    for (int i = 0; i < judged.size(); ++i)
        QCOMPARE(judged[i], QVariantList({clicks[i] == u'R', i == 0}));
    QCOMPARE(solved.size(), solvedAfterWrongClicks < 0 ? 0 : 1);
    if (solvedAfterWrongClicks >= 0) {
        QCOMPARE(solved[0][0].toInt(), solvedAfterWrongClicks);
        // next() returns false while the set goes on; a missed question counts as wrong even if
        // solved, so "RW" adds to WrongCount.
        QVERIFY(!set.next());
        QCOMPARE(set.state().CorrectCount, missed ? 0 : 1);
        QCOMPARE(set.state().WrongCount, missed ? 1 : 0);
        QCOMPARE(set.state().QuestionIndex, 1);
        // The next question starts open.
        set.showQuestion();
        QVERIFY(!set.state().MissedThisQuestion);
    }
}

void QuizSetTest::wholeSet_data() {
    QTest::addColumn<int>("rightAtFirstTry");
    QTest::newRow("seven right") << 7;
    QTest::newRow("all right") << 10;
    QTest::newRow("none right") << 0;
}

// Not seeded, so the checks hold for whatever questions are drawn; every level-3 subtraction text
// must contain exactly one minus sign.
void QuizSetTest::wholeSet() {
    QFETCH(int, rightAtFirstTry);
    QuizSet set;
    QSignalSpy finished(&set, &QuizSet::setFinished);
    QSignalSpy left(&set, &QuizSet::setLeft);
    set.chooseOperation(2);
    set.chooseLevel(3);
    for (int question = 0; question < 10; ++question) {
        set.showQuestion();
        QCOMPARE(set.question().QuestionText.count(u'-'), 1);
        // The last 10 - rightAtFirstTry questions get a wrong click before the right one.
        if (question >= rightAtFirstTry)
            set.judge(WrongChoice(set));
        set.judge(RightChoice(set));
        // Only the tenth Next reports the end of the set, and setFinished fires at that moment and
        // not before.
        QCOMPARE(set.next(), question == 9);
        QCOMPARE(finished.size(), question == 9 ? 1 : 0);
    }
    // setFinished carries the total, the first-try right count and the wrong count, e.g. 7 gives
    // {10, 7, 3}.
    QCOMPARE(finished[0], QVariantList({10, rightAtFirstTry, 10 - rightAtFirstTry}));
    // Back after the end abandons nothing, and the next set starts afresh.
    set.leave();
    QCOMPARE(left.size(), 0);
    QCOMPARE(set.state().QuestionIndex, 0);
    QCOMPARE(set.state().CorrectCount, 0);
    QCOMPARE(set.state().WrongCount, 0);
}

// One question answered and passed with Next, the second given only a wrong click, then Back.
void QuizSetTest::backAbandonsTheSet() {
    QuizSet set;
    QSignalSpy left(&set, &QuizSet::setLeft);
    Start(set, 1);
    set.judge(RightChoice(set));
    set.next();
    set.showQuestion();
    set.judge(WrongChoice(set));
    set.leave();
    QCOMPARE(left.size(), 1);
    // Its argument is 1 here, with one question passed by Next before Back.
    QCOMPARE(left[0][0].toInt(), 1);
    QCOMPARE(set.state().QuestionIndex, 0);
    QCOMPARE(set.state().CorrectCount, 0);
    QCOMPARE(set.state().WrongCount, 0);
    // The operation and level stay until the next choice replaces them.
    QCOMPARE(set.state().Operation, 1);
    QCOMPARE(set.state().Level, 1);
    // A second Back, with no set running, reports nothing more.
    set.leave();
    QCOMPARE(left.size(), 1);
}

// Runs the tests with a core application only; no widgets are created.
QTEST_GUILESS_MAIN(QuizSetTest)
#include "test_quiz_set.moc"
