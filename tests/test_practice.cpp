#include "AnswersHistory.h"
#include "PracticeChoices.h"
#include "PracticeHistory.h"
#include "PracticeSchedule.h"
#include "PracticeSet.h"
#include "QuestionGenerator.h"
#include "QuizSet.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <span>

namespace {

// Every time below is at this offset, so calendar days do not hang on the
// machine's time zone.
const QDateTime Start(QDate(2026, 3, 2), QTime(0, 0), Qt::OffsetFromUTC, 3600);

QDateTime at(int day, int hour = 17, int minute = 0) {
    return Start.addDays(day).addSecs(hour * 3600 + minute * 60);
}

const Fact SevenEights{3, 1, 7, 8};

// One answer of the fixture's history: when, by whom, right at the first try or not.
struct Event {
    int day;
    int hour;
    qint64 child;
    bool right;
};

QList<StoredAnswer> historyOf(const QList<Event>& events, const Fact& fact = SevenEights) {
    QList<StoredAnswer> answers;
    for (const Event& event : events)
        answers.append({event.child, fact, at(event.day, event.hour), event.right});
    return answers;
}

// A fact as an ordinary set draws it.
Fact factOf(int operation, int level, QuizRandom& random) {
    return *Fact::fromQuestionText(operation, level,
                                   GenerateQuestion(operation, level, random).QuestionText);
}

// The four choices as numbers. Arrays rather than lists in what runs for
// each of a million questions: a sanitized build checks every allocation.
using Choices = std::array<qint64, QuestionRecord::ChoiceCount>;

Choices numbersOf(const QuestionRecord& question) {
    Choices numbers{};
    for (int n = 1; n <= QuestionRecord::ChoiceCount; ++n)
        numbers[std::size_t(n - 1)] = question.choice(n).toLongLong();
    return numbers;
}

// What is wrong with a practice question of `fact`, against the ordinary one
// asked for it: nothing (empty) when it has the same text, the right answer,
// and four different choices of plain decimal digits, none negative, all as
// long as the answer, one of them the answer.
QString choicesFault(const Fact& fact, const QuestionRecord& asked,
                     const QuestionRecord& question) {
    const auto where = [&] {
        return question.QuestionText + u' ' + question.choice(1) + u' ' + question.choice(2) +
               u' ' + question.choice(3) + u' ' + question.choice(4) + QStringLiteral(": ");
    };
    if (question.QuestionText != asked.QuestionText)
        return where() + QStringLiteral("not the text asked, ") + asked.QuestionText;
    if (question.CorrectAnswer != QString::number(fact.answer()))
        return where() + QStringLiteral("wrong answer ") + question.CorrectAnswer;
    Choices numbers = numbersOf(question);
    for (int n = 1; n <= QuestionRecord::ChoiceCount; ++n) {
        const QString& text = question.choice(n);
        bool digits = !text.isEmpty();
        for (QChar c : text)
            digits = digits && c >= u'0' && c <= u'9';
        // Plain decimal: no sign, no leading zero but for 0 itself.
        if (!digits || (text.size() > 1 && text.front() == u'0'))
            return where() + QStringLiteral("not plain decimal: ") + text;
        if (text.size() != question.CorrectAnswer.size())
            return where() + QStringLiteral("not as long as the answer: ") + text;
    }
    if (std::ranges::find(numbers, fact.answer()) == numbers.end())
        return where() + QStringLiteral("the answer is not among the choices");
    std::ranges::sort(numbers);
    if (std::ranges::adjacent_find(numbers) != numbers.end())
        return where() + QStringLiteral("two choices alike");
    return {};
}

// How often a way of choosing without working the answer out finds it. A
// rule names a set of choices it cannot tell apart and the child guesses
// among them, so a rule scores 1/n when the right answer is one of the n.
struct RuleScore {
    double score = 0;
    int questions = 0;
    int singledOut = 0; // the rule left the right answer alone

    void add(std::span<const qint64> picked, qint64 answer) {
        ++questions;
        if (std::ranges::find(picked, answer) == picked.end())
            return;
        score += 1.0 / double(picked.size());
        if (picked.size() == 1)
            ++singledOut;
    }
    double share() const { return questions == 0 ? 0 : score / questions; }
    double singledOutShare() const { return questions == 0 ? 0 : double(singledOut) / questions; }
};

struct LureFigures {
    RuleScore largest, smallest, median, lastDigit, estimate;
    std::array<int, 4> places{};

    void add(const Fact& fact, const QuestionRecord& question) {
        const qint64 answer = fact.answer();
        Choices sorted = numbersOf(question);
        std::ranges::sort(sorted);
        const std::span<const qint64> all(sorted);
        largest.add(all.last(1), answer);
        smallest.add(all.first(1), answer);
        median.add(all.subspan(1, 2), answer);
        for (int n = 1; n <= QuestionRecord::ChoiceCount; ++n)
            if (question.choice(n) == question.CorrectAnswer)
                ++places[std::size_t(n - 1)];
        // Of a one-digit answer the last digit is the whole answer.
        if (answer >= 10) {
            Choices sameDigit{};
            std::size_t count = 0;
            for (qint64 value : sorted)
                if (value % 10 == answer % 10)
                    sameDigit[count++] = value;
            lastDigit.add(std::span(sameDigit).first(count), answer);
        }
        // Two-digit operands rounded to the nearest ten; where that gives the
        // answer itself, the estimate is the sum worked out.
        const auto round = [](int n) { return n < 10 ? n : (n + 5) / 10 * 10; };
        const Fact rough{fact.operation, fact.level, round(fact.left), round(fact.right)};
        const double guess =
            fact.operation == 4 ? double(rough.left) / rough.right : double(rough.answer());
        if (guess != double(answer)) {
            double nearest = 1e18;
            for (qint64 value : sorted)
                nearest = std::min(nearest, std::abs(double(value) - guess));
            Choices closest{};
            std::size_t count = 0;
            for (qint64 value : sorted)
                if (std::abs(double(value) - guess) == nearest)
                    closest[count++] = value;
            estimate.add(std::span(closest).first(count), answer);
        }
    }

    QString line() const {
        return QStringLiteral("largest %1  smallest %2  median %3  last digit %4 (alone %5)  "
                              "estimate %6 (alone %7)")
            .arg(largest.share(), 0, 'f', 3)
            .arg(smallest.share(), 0, 'f', 3)
            .arg(median.share(), 0, 'f', 3)
            .arg(lastDigit.share(), 0, 'f', 3)
            .arg(lastDigit.singledOutShare(), 0, 'f', 3)
            .arg(estimate.share(), 0, 'f', 3)
            .arg(estimate.singledOutShare(), 0, 'f', 3);
    }
};

// Five facts missed on day 5, six due in higher boxes, twelve known, and one
// known fact of another level.
QList<StoredAnswer> busyHistory() {
    QList<StoredAnswer> answers;
    for (int i = 1; i <= 5; ++i)
        answers.append({1, {3, 1, i, 9}, at(5), false});
    for (int i = 1; i <= 6; ++i) {
        answers.append({1, {3, 1, i, 8}, at(3), false});
        answers.append({1, {3, 1, i, 8}, at(3, 18), true});
    }
    for (int i = 1; i <= 12; ++i)
        answers.append({1, {3, 1, (i - 1) % 9 + 1, i <= 9 ? 2 : 3}, at(2), true});
    answers.append({1, {3, 2, 12, 3}, at(2), true});
    return answers;
}

} // namespace

Q_DECLARE_METATYPE(QList<Event>)

class TestPractice : public QObject {
    Q_OBJECT

private slots:
    void factText_data();
    void factText();
    void schedule_data();
    void schedule();
    void waitingPerOperationAndLevel();
    void waitingReadFromTheHistory();
    void nothingDueMeansNoSet();
    void setMixesFewUnknownAmongKnown();
    void missedQuestionsComeBack();
    void setWithoutKnownFactsDrawsFreshOnes();
    void quizSetPlaysPractice();
    void simulatedChild();
    void wrongChoices_data();
    void wrongChoices();
};

void TestPractice::factText_data() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("multiplication") << 3 << 1 << "7 x 8 = ?" << true;
    QTest::newRow("division level 2") << 4 << 2 << "56 : 7 = ?" << true;
    QTest::newRow("subtraction level 3") << 2 << 3 << "47 - 28 = ?" << true;
    QTest::newRow("sign of another operation") << 1 << 1 << "7 x 8 = ?" << false;
    QTest::newRow("operands of another level") << 3 << 2 << "7 x 8 = ?" << false;
    QTest::newRow("never asked: equal operands") << 2 << 1 << "5 - 5 = ?" << false;
    QTest::newRow("never asked: inexact division") << 4 << 2 << "57 : 7 = ?" << false;
    QTest::newRow("solved text") << 3 << 1 << "7 x 8 = 56" << false;
    QTest::newRow("leading zero") << 3 << 1 << "07 x 8 = ?" << false;
    QTest::newRow("three digits") << 3 << 3 << "100 x 18 = ?" << false;
    QTest::newRow("more after the question mark") << 3 << 1 << "7 x 8 = ? " << false;
    QTest::newRow("no second operand") << 3 << 1 << "7 x  = ?" << false;
    QTest::newRow("empty") << 3 << 1 << "" << false;
}

void TestPractice::factText() {
    QFETCH(int, operation);
    QFETCH(int, level);
    QFETCH(QString, text);
    QFETCH(bool, valid);

    const auto fact = Fact::fromQuestionText(operation, level, text);
    QCOMPARE(fact.has_value(), valid);
    if (fact)
        QCOMPARE(fact->questionText(), text);
}

void TestPractice::schedule_data() {
    QTest::addColumn<QList<Event>>("events");
    QTest::addColumn<int>("nowDay");
    QTest::addColumn<int>("nowHour");
    QTest::addColumn<int>("box");
    QTest::addColumn<bool>("learned");
    QTest::addColumn<bool>("due");

    // The days of the climb: missed on day 0 and right at once, then right on
    // each day it falls due, 1, 2, 4 and 8 days apart.
    const QList<Event> climb = {
        {0, 16, 1, false}, {0, 17, 1, true}, {1, 17, 1, true}, {3, 17, 1, true}, {7, 17, 1, true}};

    QTest::newRow("never missed: in no box")
        << QList<Event>{{0, 17, 1, true}} << 0 << 18 << 0 << false << false;
    QTest::newRow("missed: box 1, due at once")
        << QList<Event>{{0, 17, 1, false}} << 0 << 17 << 1 << false << true;
    QTest::newRow("right while due: up a box, due tomorrow")
        << QList<Event>{{0, 16, 1, false}, {0, 17, 1, true}} << 0 << 20 << 2 << false << false;
    QTest::newRow("due the next calendar day, not 24 hours later")
        << QList<Event>{{0, 20, 1, false}, {0, 23, 1, true}} << 1 << 1 << 2 << false << true;
    QTest::newRow("right before it is due: stays")
        << QList<Event>{{0, 16, 1, false}, {0, 17, 1, true}, {1, 17, 1, true}, {2, 17, 1, true}}
        << 2 << 18 << 3 << false << false;
    QTest::newRow("box 3 due after two days")
        << QList<Event>{{0, 16, 1, false}, {0, 17, 1, true}, {1, 17, 1, true}} << 3 << 9 << 3
        << false << true;
    QTest::newRow("last box waits eight days") << climb << 14 << 20 << 5 << false << false;
    QTest::newRow("last box due on the eighth day") << climb << 15 << 9 << 5 << false << true;
    QTest::newRow("past the last box: learned")
        << (climb + QList<Event>{{15, 17, 1, true}}) << 40 << 17 << 0 << true << false;
    QTest::newRow("missed again: back to box 1")
        << QList<Event>{{0, 16, 1, false}, {0, 17, 1, true}, {1, 17, 1, true}, {2, 17, 1, false}}
        << 2 << 18 << 1 << false << true;
    QTest::newRow("learned and missed: back to box 1")
        << (climb + QList<Event>{{15, 17, 1, true}, {20, 17, 1, false}}) << 20 << 18 << 1 << false
        << true;
    QTest::newRow("answers taken in the order they were given")
        << QList<Event>{{0, 17, 1, true}, {0, 16, 1, false}} << 0 << 20 << 2 << false << false;
    QTest::newRow("another child's miss leaves this child's facts alone")
        << QList<Event>{{0, 16, 2, false}, {0, 17, 1, true}} << 0 << 20 << 0 << false << false;
    QTest::newRow("another child's answers move nothing")
        << QList<Event>{{0, 16, 1, false}, {0, 17, 2, true}, {1, 17, 2, true}} << 1 << 20 << 1
        << false << true;
}

void TestPractice::schedule() {
    QFETCH(QList<Event>, events);
    QFETCH(int, nowDay);
    QFETCH(int, nowHour);
    QFETCH(int, box);
    QFETCH(bool, learned);
    QFETCH(bool, due);

    const PracticeSchedule schedule(historyOf(events), 1, at(nowDay, nowHour));
    const FactState* state = schedule.state(SevenEights);
    QVERIFY(state);
    QCOMPARE(state->box, box);
    QCOMPARE(state->learned, learned);
    QCOMPARE(schedule.isDue(*state), due);
    QCOMPARE(schedule.due(3, 1).contains(SevenEights), due);
    QCOMPARE(schedule.learned(3).contains(SevenEights), learned);
    QCOMPARE(schedule.known(3, 1).contains(SevenEights), box == 0);
}

void TestPractice::waitingPerOperationAndLevel() {
    QList<StoredAnswer> answers;
    const auto add = [&](qint64 child, Fact fact, int day, bool right) {
        answers.append({child, fact, at(day), right});
    };
    add(1, {3, 1, 7, 8}, 0, false);  // box 1
    add(1, {3, 1, 6, 7}, 0, false);  // box 2 from day 0, due day 1
    add(1, {3, 1, 6, 7}, 0, true);   //
    add(1, {3, 2, 12, 4}, 1, false); // box 1
    add(1, {1, 1, 3, 4}, 1, false);  // box 1, another operation
    add(1, {3, 1, 2, 2}, 1, true);   // known
    add(2, {3, 1, 9, 9}, 1, false);  // another child's

    const PracticeSchedule dayZero(answers, 1, at(0, 20));
    QCOMPARE(dayZero.waiting(3), 1);
    const PracticeSchedule schedule(answers, 1, at(1, 20));
    QCOMPARE(schedule.waiting(3), 3);
    QCOMPARE(schedule.waiting(3, 1), 2);
    QCOMPARE(schedule.waiting(3, 2), 1);
    QCOMPARE(schedule.waiting(1), 1);
    QCOMPARE(schedule.waiting(2), 0);
    // Box 1 first, the fact due longest next.
    QCOMPARE(schedule.due(3), (QList<Fact>{{3, 1, 7, 8}, {3, 2, 12, 4}, {3, 1, 6, 7}}));
    QCOMPARE(schedule.known(3, 1), (QList<Fact>{{3, 1, 2, 2}}));
    QCOMPARE(PracticeSchedule(answers, 2, at(1, 20)).due(), (QList<Fact>{{3, 1, 9, 9}}));
}

// What the level menu counts, from the answers as the history keeps them.
void TestPractice::waitingReadFromTheHistory() {
    AnswersHistory history;
    const auto kept = [&](int operation, int level, const char* question, int day, bool right) {
        history.kept.append({operation, level, QString::fromLatin1(question), at(day), right});
    };
    kept(3, 1, "7 x 8 = ?", 4, false);  // due: missed today
    kept(2, 2, "41 - 7 = ?", 2, false); // due: missed, not practised since
    kept(2, 2, "53 - 8 = ?", 4, true);  // known
    kept(4, 1, "8 : 4 = ?", 3, false);  // practised right today: in box 2, due tomorrow
    kept(4, 1, "8 : 4 = ?", 4, true);
    kept(1, 1, "7 + 8 = ?", 4, true);   // known
    kept(1, 1, "17 + 8 = ?", 4, false); // no fact of level 1: left out
    kept(3, 2, "7 x 8 = 56", 4, false); // no question text: left out

    const PracticeSchedule schedule = ReadPracticeSchedule(history, 5, at(4, 20));
    QCOMPARE(history.reads, 4);
    const QList<int> waiting{schedule.waiting(1), schedule.waiting(2), schedule.waiting(3),
                             schedule.waiting(4)};
    QCOMPARE(waiting, QList<int>({0, 1, 1, 0}));
    QCOMPARE(schedule.due(3), QList<Fact>{SevenEights});
    QCOMPARE(schedule.state({4, 1, 8, 4})->box, 2);
    QCOMPARE(ReadPracticeSchedule(history, 5, at(5, 9)).waiting(4), 1);
}

void TestPractice::nothingDueMeansNoSet() {
    QuizRandom random(1);
    // Known facts and a fact of another operation due: nothing to practise in multiplication.
    const QList<StoredAnswer> answers = {{1, {3, 1, 2, 3}, at(0), true},
                                         {1, {1, 1, 2, 3}, at(0), false}};
    QVERIFY(PracticeSet::plan(PracticeSchedule(answers, 1, at(0, 20)), 3, random).isEmpty());
    QVERIFY(PracticeSet::plan(PracticeSchedule({}, 1, at(0)), 3, random).isEmpty());
    QVERIFY(!PracticeSet::plan(PracticeSchedule(answers, 1, at(0, 20)), 1, random).isEmpty());
}

void TestPractice::setMixesFewUnknownAmongKnown() {
    QuizRandom random(7);
    const PracticeSchedule schedule(busyHistory(), 1, at(5, 20));
    const PracticeSet set = PracticeSet::plan(schedule, 3, random);
    QCOMPARE(set.size(), PracticeSet::Size);
    std::map<PracticeItem::Kind, int> kinds;
    std::set<Fact> facts;
    for (qsizetype i = 0; i < set.size(); ++i) {
        const PracticeItem& item = set.at(i);
        ++kinds[item.kind];
        facts.insert(item.fact);
        const FactState* state = schedule.state(item.fact);
        QVERIFY(state);
        switch (item.kind) {
        case PracticeItem::Kind::New:
            QCOMPARE(state->box, 1);
            QCOMPARE(i % 2, 0); // one apart, from the start
            break;
        case PracticeItem::Kind::Review:
            QVERIFY(state->box > 1 && schedule.isDue(*state));
            break;
        case PracticeItem::Kind::Known:
            QCOMPARE(state->box, 0);
            QCOMPARE(item.fact.level, 1);
            QVERIFY(i >= 7); // last, where missed questions come back
            break;
        case PracticeItem::Kind::Again:
            QFAIL("nothing was missed yet");
        }
    }
    QCOMPARE(kinds[PracticeItem::Kind::New], PracticeSet::MaxNew);
    QCOMPARE(kinds[PracticeItem::Kind::Review], PracticeSet::MaxReviews);
    QCOMPARE(int(facts.size()), PracticeSet::Size);
}

void TestPractice::missedQuestionsComeBack() {
    // New facts at 0, 2 and 4, reviews at 1, 3, 5 and 6, known facts at 7 to 9.
    QuizRandom random(3);
    PracticeSet set = PracticeSet::plan(PracticeSchedule(busyHistory(), 1, at(5, 20)), 3, random);
    QCOMPARE(set.at(7).kind, PracticeItem::Kind::Known);

    // Missed: back in place of the first known fact at least two questions on.
    for (qsizetype missed : {0, 2, 4}) {
        QVERIFY(set.askAgain(missed));
        QCOMPARE(set.at(7 + missed / 2).kind, PracticeItem::Kind::Again);
        QCOMPARE(set.at(7 + missed / 2).fact, set.at(missed).fact);
    }
    QCOMPARE(set.size(), PracticeSet::Size);
    // Asked again and missed again: not a third time in this set.
    QVERIFY(!set.askAgain(7));
    // A due fact missed with no known fact left after it comes back at the end.
    QVERIFY(set.askAgain(5));
    QCOMPARE(set.size(), PracticeSet::Size + 1);
    QCOMPARE(set.at(PracticeSet::Size).fact, set.at(5).fact);

    // A known fact missed with none left after it is not added on.
    const QList<StoredAnswer> oneMissed = {{1, {3, 1, 7, 8}, at(0), false}};
    PracticeSet other = PracticeSet::plan(PracticeSchedule(oneMissed, 1, at(0, 20)), 3, random);
    QCOMPARE(other.size(), PracticeSet::Size);
    QCOMPARE(other.at(9).kind, PracticeItem::Kind::Known);
    QVERIFY(!other.askAgain(9));
    QCOMPARE(other.size(), PracticeSet::Size);
    QVERIFY(!other.askAgain(PracticeSet::Size));
}

void TestPractice::setWithoutKnownFactsDrawsFreshOnes() {
    // Division at level 1 has 23 facts; with 4 of them in boxes the rest fill the set.
    QList<StoredAnswer> answers;
    for (const Fact& fact :
         {Fact{4, 1, 8, 2}, Fact{4, 1, 9, 3}, Fact{4, 1, 6, 2}, Fact{4, 1, 4, 4}})
        answers.append({1, fact, at(0), false});
    QuizRandom random(11);
    for (int run = 0; run < 50; ++run) {
        const PracticeSchedule schedule(answers, 1, at(0, 20));
        const PracticeSet set = PracticeSet::plan(schedule, 4, random);
        QCOMPARE(set.size(), PracticeSet::Size);
        std::set<Fact> facts;
        for (const PracticeItem& item : set.items()) {
            facts.insert(item.fact);
            QVERIFY(Fact::fromQuestionText(4, 1, item.fact.questionText()));
            if (item.kind == PracticeItem::Kind::Known)
                QVERIFY(!schedule.state(item.fact));
        }
        QCOMPARE(int(facts.size()), PracticeSet::Size);
    }
}

void TestPractice::quizSetPlaysPractice() {
    // 7 x 8 missed in an ordinary set: the practice set asks it first, with
    // near misses, and once more after it is missed there.
    const QList<StoredAnswer> answers = {{1, {3, 1, 7, 8}, at(0), false},
                                         {1, {3, 1, 2, 2}, at(0), true}};
    QuizRandom random(5);
    const PracticeSet planned =
        PracticeSet::plan(PracticeSchedule(answers, 1, at(0, 20)), 3, random);

    QuizSet quiz;
    QSignalSpy shown(&quiz, &QuizSet::questionShown);
    QSignalSpy finished(&quiz, &QuizSet::setFinished);
    quiz.chooseOperation(1);
    quiz.startPractice(planned);
    QVERIFY(quiz.isPractice());
    QCOMPARE(quiz.state().Operation, 3);
    QStringList asked;
    for (int question = 0; question < quiz.questionsInSet(); ++question) {
        const QuestionRecord& record = quiz.showQuestion();
        asked.append(record.QuestionText);
        if (question != 3) // where the missed one comes back
            QCOMPARE(record.QuestionText, planned.at(question).fact.questionText());
        int wrong = 1;
        while (record.choice(wrong) == record.CorrectAnswer)
            ++wrong;
        if (question == 0)
            QVERIFY(!quiz.judge(wrong));
        for (int n = 1; n <= QuestionRecord::ChoiceCount; ++n)
            if (record.choice(n) == record.CorrectAnswer)
                QVERIFY(quiz.judge(n));
        QCOMPARE(quiz.next(), question + 1 == quiz.questionsInSet());
    }
    QCOMPARE(asked.count(QStringLiteral("7 x 8 = ?")), 2);
    QCOMPARE(asked.indexOf(QStringLiteral("7 x 8 = ?"), 1), 3);
    QCOMPARE(shown.size(), PracticeSet::Size);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first(), (QVariantList{PracticeSet::Size, PracticeSet::Size - 1, 1}));
    QVERIFY(!quiz.isPractice());

    // After a practice set the ordinary sets draw their questions again.
    quiz.leave();
    quiz.chooseLevel(2);
    const QuestionRecord& ordinary = quiz.showQuestion();
    QVERIFY(Fact::fromQuestionText(3, 2, ordinary.QuestionText));
}

// A child over 30 days of multiplication at level 1: one ordinary set a day,
// then up to two practice sets while something is due. The child knows three
// facts in four; an unknown fact is missed with a fixed chance until the child
// has answered it right at the first try three times, and a known fact slips
// now and then.
void TestPractice::simulatedChild() {
    constexpr double UnknownShare = 0.25;
    constexpr double MissUnknown = 0.5;
    constexpr double Slip = 0.06;
    constexpr int LearnAfter = 3;
    constexpr int SetsADay = 2;
    // Another child: its figures differ, and with one known fact in sixteen
    // slipping back into box 1 some children end the month with as many
    // facts waiting as at the start.
    const quint64 seed = qEnvironmentVariableIsSet("SEED") ? qgetenv("SEED").toULongLong() : 3;
    constexpr int Days = 30;

    QuizRandom random(2026);
    std::mt19937_64 child(seed);
    std::uniform_real_distribution<double> chance(0, 1);
    std::map<Fact, int> rightsToLearn; // facts the child does not know yet
    for (int left = 1; left <= 9; ++left)
        for (int right = 1; right <= 9; ++right)
            if (chance(child) < UnknownShare)
                rightsToLearn[{3, 1, left, right}] = LearnAfter;

    QList<StoredAnswer> answers;
    const auto answer = [&](const Fact& fact, const QDateTime& when) {
        const auto unknown = rightsToLearn.find(fact);
        const bool right = chance(child) >= (unknown != rightsToLearn.end() ? MissUnknown : Slip);
        if (right && unknown != rightsToLearn.end() && --unknown->second == 0)
            rightsToLearn.erase(unknown);
        answers.append({1, fact, when, right});
        return right;
    };

    struct Day {
        int waiting, learned, asked, right, unknown;
    };
    QList<Day> curve;
    for (int day = 0; day < Days; ++day) {
        int minute = 0;
        for (int i = 0; i < 10; ++i)
            answer(factOf(3, 1, random), at(day, 17, minute++));
        Day figures{PracticeSchedule(answers, 1, at(day, 17, minute)).waiting(3), 0, 0, 0, 0};
        for (int setNumber = 0; setNumber < SetsADay; ++setNumber) {
            PracticeSet set =
                PracticeSet::plan(PracticeSchedule(answers, 1, at(day, 17, minute)), 3, random);
            for (qsizetype i = 0; i < set.size(); ++i) {
                ++figures.asked;
                if (answer(set.at(i).fact, at(day, 17, ++minute)))
                    ++figures.right;
                else
                    set.askAgain(i);
            }
        }
        const PracticeSchedule evening(answers, 1, at(day, 21));
        figures.learned = int(evening.learned(3).size());
        figures.unknown = int(rightsToLearn.size());
        curve.append(figures);
    }

    qInfo("day  waiting  learned  practice right  unknown to the child");
    for (int day = 0; day < Days; ++day) {
        const Day& d = curve[day];
        qInfo("%3d  %7d  %7d  %3d/%3d %5.1f %%  %3d", day + 1, d.waiting, d.learned, d.right,
              d.asked, d.asked ? 100.0 * d.right / d.asked : 0.0, d.unknown);
    }

    // The share right in practice, ten days at a time.
    int asked = 0;
    int right = 0;
    for (int day = 0; day < Days; ++day) {
        asked += curve[day].asked;
        right += curve[day].right;
        if (day % 10 == 9) {
            const double share = double(right) / asked;
            qInfo("days to %d: %.1f %% right in practice", day + 1, 100 * share);
            QVERIFY2(share >= 0.70 && share <= 0.95, qPrintable(QString::number(share)));
            asked = right = 0;
        }
    }
    // Fewer facts wait in the last ten days than in the first ten, while more are learned.
    const auto waitingFrom = [&](int first) {
        int sum = 0;
        for (int day = first; day < first + 10; ++day)
            sum += curve[day].waiting;
        return sum;
    };
    qInfo("waiting on average: days 1-10 %.1f, days 21-30 %.1f", waitingFrom(0) / 10.0,
          waitingFrom(Days - 10) / 10.0);
    QVERIFY(waitingFrom(Days - 10) < waitingFrom(0));
    QVERIFY(curve.back().learned > curve[9].learned);
    QVERIFY(curve[9].learned >= curve[0].learned);
    QVERIFY(curve.back().unknown < curve.front().unknown);
}

void TestPractice::wrongChoices_data() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("level");
    const char* names[] = {"addition", "subtraction", "multiplication", "division"};
    for (int operation = 1; operation <= 4; ++operation)
        for (int level = 1; level <= 3; ++level)
            QTest::addRow("%s level %d", names[operation - 1], level) << operation << level;
}

// Chance, for each way of choosing without working the answer out:
// - largest, smallest, one of the middle two: a blind guess, 1/4;
// - by the last digit alone (answers of two digits or more): 1/2, as one near
//   miss always shares it (a slip of ten), so the digit narrows four to two;
// - nearest to an estimate from rounded operands (where that is not the
//   answer itself): 1/2, as one near miss is always within one or two, or a
//   neighbouring fact, of the right answer, closer than a rounding error.
//   Not so for division: rounding the dividend of a quotient of one digit
//   moves it by less than one, so the estimate nearly is the answer, and the
//   choices can only be no easier than the ordinary ones.
// Knowing both the last digit and the size is working the answer out.
void TestPractice::wrongChoices() {
    QFETCH(int, operation);
    QFETCH(int, level);
    constexpr int Questions = 100000;
    constexpr double Margin = 0.01; // well over three standard errors of 1/4 at this count

    QuizRandom random(operation * 10 + level);
    PracticeChoices choices;
    LureFigures ordinary;
    LureFigures practice;
    for (int i = 0; i < Questions; ++i) {
        const QuestionRecord asked = GenerateQuestion(operation, level, random);
        const Fact fact = *Fact::fromQuestionText(operation, level, asked.QuestionText);
        ordinary.add(fact, asked);

        const QuestionRecord question = choices.question(fact, random);
        // Checked without a test macro a question: at this count their
        // bookkeeping would be most of the suite's time.
        const QString fault = choicesFault(fact, asked, question);
        if (!fault.isEmpty())
            QFAIL(qPrintable(fault));
        practice.add(fact, question);
    }
    qInfo("ordinary %s", qPrintable(ordinary.line()));
    qInfo("practice %s", qPrintable(practice.line()));

    for (int count : practice.places)
        QVERIFY(std::abs(double(count) / Questions - 0.25) < Margin);
    for (const RuleScore* blind : {&practice.largest, &practice.smallest, &practice.median})
        QVERIFY2(blind->share() <= 0.25 + Margin, qPrintable(practice.line()));
    QVERIFY2(practice.lastDigit.share() <= 0.5 + Margin, qPrintable(practice.line()));
    QCOMPARE(practice.lastDigit.singledOut, 0);
    if (operation == 4)
        QVERIFY2(practice.estimate.share() <= ordinary.estimate.share() + Margin,
                 qPrintable(practice.line()));
    else
        QVERIFY2(practice.estimate.share() <= 0.5 + Margin, qPrintable(practice.line()));
}

QTEST_GUILESS_MAIN(TestPractice)
#include "test_practice.moc"
