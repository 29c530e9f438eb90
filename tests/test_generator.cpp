/*
 * Checks the quiz question generator against its rules. A brute-force model of operand ranges and
 * operation tests counts the possible pairs, and inspect parses each generated question and holds
 * it to one Promise row. specifiedQuestion restates the generator's sequence of draws, so two
 * QuizRandom objects with the same seed must yield identical questions. Further cases pin how
 * out-of-range operation and level arguments map to valid ones, the choice accessor, and
 * QuizRandom's seeding and draw range.
 */
#include "QuestionGenerator.h"

#include <QThread>
#include <QtTest>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace {

// Inclusive bounds of a value, as the question rules give them.
struct Bounds {
    qint64 low;
    qint64 high;
    bool contains(qint64 value) const { return value >= low && value <= high; }
};

// Operand ranges: level 1 uses OneDigit on both sides, level 2 a two-digit left and a one-digit
// right, level 3 two digits on both, as leftOperand and rightOperand pick them.
constexpr Bounds OneDigit{1, 9};
constexpr Bounds TwoDigits{10, 99};

// This field order fixes how two questions compare as lists and how describe prints them.
QStringList fieldsOf(const QuestionRecord& question) {
    return {question.QuestionText, question.Choice1, question.Choice2,
            question.Choice3,      question.Choice4, question.CorrectAnswer};
}

// Plain decimal of a positive whole number: digits only, no sign, no leading zero.
std::optional<qint64> positiveDecimal(QStringView text) {
    // The 18-digit cap keeps every accepted string inside qint64, so toLongLong cannot overflow. A
    // leading '0', '-' or '+' fails the first-character test, so zero and negatives are rejected.
    if (text.isEmpty() || text.size() > 18 || text.front() < u'1' || text.front() > u'9')
        return std::nullopt;
    if (!std::ranges::all_of(text, [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    return text.toLongLong();
}

// Operations are numbered 1 to 4 and anything else divides. Integer division truncates, e.g. 7 and
// 3 give 2.
qint64 resultOf(int operation, qint64 a, qint64 b) {
    switch (operation) {
    case 1:
        return a + b;
    case 2:
        return a - b;
    case 3:
        return a * b;
    default:
        return a / b;
    }
}

// Only subtraction and division constrain their operands. Subtraction needs a strictly larger left
// side so the result stays positive, and division needs an exact quotient, e.g. 12 and 5 fail
// while 12 and 4 pass.
bool acceptable(int operation, qint64 a, qint64 b) {
    return operation == 2 ? a > b : operation == 4 ? a % b == 0 : true;
}

Bounds leftOperand(int level) {
    return level == 1 ? OneDigit : TwoDigits;
}
Bounds rightOperand(int level) {
    return level == 3 ? TwoDigits : OneDigit;
}

// The rules for a question written out step by step, to hold the generator to its draw order.
QuestionRecord specifiedQuestion(int operation, int level, QuizRandom& r) {
    // The test expects draw(n) to give 0 to n-1, so draw(9) maps to 1..9 and draw(90) to 10..99.
    const auto drawA = [&]() -> qint64 { return level == 1 ? 1 + r.draw(9) : 10 + r.draw(90); };
    const auto drawB = [&]() -> qint64 { return level == 3 ? 10 + r.draw(90) : 1 + r.draw(9); };

    qint64 a = drawA();
    qint64 b = drawB();
    // Both operands are redrawn together until they pass. Level 2 subtraction needs no test
    // because a two-digit left side always exceeds a one-digit right side.
    while ((operation == 2 && level != 2 && !(a > b)) || (operation == 4 && a % b != 0)) {
        a = drawA();
        b = drawB();
    }
    const QString sign = QStringList{"+", "-", "x", ":"}.at(operation - 1);
    QuestionRecord question;
    question.QuestionText = QStringLiteral("%1 %2 %3 = ?").arg(a).arg(sign).arg(b);
    question.CorrectAnswer = QString::number(resultOf(operation, a, b));
    // The slot of the right answer is drawn after the operands and before any wrong value.
    const int s = 1 + r.draw(4);

    // At level 2 a two-digit left over a one-digit right always gives a positive difference and a
    // quotient of at least 1. So only levels 1 and 3 of subtraction and division need the
    // positivity retry.
    const bool positivityTest = (operation == 2 || operation == 4) && level != 2;
    std::array<QString, 5> choice; // choice[1] to choice[4]
    for (;;) {
        choice[s] = question.CorrectAnswer;
        // Wrong values come from fresh pairs that skip the operation's test, so a division wrong
        // value is truncated, e.g. 17 and 5 give 3.
        std::array<qint32, 5> wrong{};
        bool allPositive = false;
        // Any non-positive wrong value redraws all three, not just the offending one.
        while (!allPositive) {
            for (int n = 1; n <= 4; ++n) {
                if (n == s)
                    continue;
                const qint64 x = drawA();
                const qint64 y = drawB();
                wrong[n] = static_cast<qint32>(resultOf(operation, x, y));
            }
            allPositive = true;
            for (int n = 1; n <= 4; ++n)
                if (n != s && positivityTest && wrong[n] <= 0)
                    allPositive = false;
        }
        for (int n = 1; n <= 4; ++n)
            if (n != s)
                choice[n] = QString::number(wrong[n]);
        // A duplicate among the four strings, including a wrong value equal to the right answer,
        // repeats the wrong-value draws while the slot stays where it is.
        if (choice[1] != choice[2] && choice[1] != choice[3] && choice[1] != choice[4] &&
            choice[2] != choice[3] && choice[2] != choice[4] && choice[3] != choice[4])
            break;
    }
    question.Choice1 = choice[1];
    question.Choice2 = choice[2];
    question.Choice3 = choice[3];
    question.Choice4 = choice[4];
    return question;
}

// Operand pairs that pass the operation's test, counted by brute force.
int possiblePairs(int operation, int level) {
    // Example: division at level 1 sums floor(9/b) for b from 1 to 9, 9+4+3+2+1+1+1+1+1 = 23,
    // matching the data table.
    int count = 0;
    for (qint64 a = leftOperand(level).low; a <= leftOperand(level).high; ++a)
        for (qint64 b = rightOperand(level).low; b <= rightOperand(level).high; ++b)
            count += acceptable(operation, a, b) ? 1 : 0;
    return count;
}

// What each operation and level promises about every question.
struct Promise {
    int operation;
    int level;
    QChar sign;
    // answers bounds the right answer and wrongValues the wrong choices; over a run both bounds
    // must be reached exactly.
    Bounds answers;
    Bounds wrongValues;
};

// What one question was seen to hold; an empty problem when it keeps every promise.
struct Inspection {
    QString problem;
    qint64 a = 0;
    qint64 b = 0;
    // slot is the 1-based choice holding CorrectAnswer, or 0 if none; wrong keeps up to three
    // wrong values for the range checks.
    int slot = 0;
    qint64 answer = 0;
    std::array<qint64, 3> wrong{};
};

Inspection inspect(const QuestionRecord& question, const Promise& promise) {
    Inspection seen;
    // A well-formed text splits into five parts: a, sign, b, '=' and '?'. For any other count a
    // and b stay empty, so the condition below fails on !a before parts[1] is indexed.
    const auto parts = QStringView(question.QuestionText).split(u' ');
    const auto a = parts.size() == 5 ? positiveDecimal(parts[0]) : std::nullopt;
    const auto b = parts.size() == 5 ? positiveDecimal(parts[2]) : std::nullopt;
    if (!question.QuestionText.endsWith(u" = ?") || !a || !b || parts[1].size() != 1 ||
        parts[1].front() != promise.sign) {
        seen.problem = QStringLiteral("question text is not \"a %1 b = ?\"").arg(promise.sign);
        return seen;
    }
    seen.a = *a;
    seen.b = *b;
    // The answer is computed from the parsed operands, not taken from CorrectAnswer, so a wrong
    // CorrectAnswer is caught below.
    seen.answer = resultOf(promise.operation, seen.a, seen.b);
    if (!leftOperand(promise.level).contains(seen.a) ||
        !rightOperand(promise.level).contains(seen.b))
        seen.problem = QStringLiteral("operand out of the level's range");
    else if (!acceptable(promise.operation, seen.a, seen.b))
        seen.problem = QStringLiteral("operands fail the operation's test");
    else if (question.CorrectAnswer != QString::number(seen.answer))
        seen.problem = QStringLiteral("CorrectAnswer is not the result");
    else if (!promise.answers.contains(seen.answer))
        seen.problem = QStringLiteral("right answer out of range");
    if (!seen.problem.isEmpty())
        return seen;

    std::size_t wrongCount = 0;
    // Because positiveDecimal rejects zero and negatives, a non-positive wrong value fails here.
    // Each choice is also compared with every earlier one for duplicates.
    for (int n = 1; n <= QuestionRecord::ChoiceCount; ++n) {
        const QString& choice = question.choice(n);
        const auto value = positiveDecimal(choice);
        if (!value)
            seen.problem = QStringLiteral("choice %1 is not a positive decimal").arg(n);
        for (int m = 1; m < n; ++m)
            if (question.choice(m) == choice)
                seen.problem = QStringLiteral("choices %1 and %2 are equal").arg(m).arg(n);
        if (!seen.problem.isEmpty())
            return seen;
        // If no choice equals CorrectAnswer, all four count as wrong, and the size check below
        // keeps the fourth out of the three-slot array.
        if (choice == question.CorrectAnswer)
            seen.slot = n;
        else if (!promise.wrongValues.contains(*value))
            seen.problem = QStringLiteral("wrong value out of range");
        else if (wrongCount < seen.wrong.size())
            seen.wrong[wrongCount++] = *value;
    }
    if (seen.problem.isEmpty() && seen.slot == 0)
        seen.problem = QStringLiteral("no choice equals CorrectAnswer");
    return seen;
}

QString describe(const QuestionRecord& question) {
    return fieldsOf(question).join(QStringLiteral(" | "));
}

void addOperationLevelColumns() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("level");
}

} // namespace

// Registers Bounds with Qt's meta-type system so QTest::addColumn<Bounds> and QFETCH can carry it
// in data rows.
Q_DECLARE_METATYPE(Bounds)

class TestGenerator : public QObject {
    Q_OBJECT

private slots:
    // Each _data function fills the rows that the test of the same name reads with QFETCH.
    void promisesAndCoverage_data();
    void promisesAndCoverage();
    void followsTheSpecifiedDrawOrder_data();
    void followsTheSpecifiedDrawOrder();
    void outOfRangeArgumentsActAsTheNearestValidOnes_data();
    void outOfRangeArgumentsActAsTheNearestValidOnes();
    void choiceAccessor();
    void drawIsReproducibleAndInRange();
    void clockSeedsDiffer();
};

// One row per operation and level: the sign and the tables of possible pairs,
// right answers and wrong values.
void TestGenerator::promisesAndCoverage_data() {
    addOperationLevelColumns();
    QTest::addColumn<QChar>("sign");
    QTest::addColumn<int>("pairs");
    QTest::addColumn<Bounds>("answers");
    QTest::addColumn<Bounds>("wrongValues");

    const auto row = [](const char* name, int operation, int level, QChar sign, int pairs,
                        Bounds answers, Bounds wrongValues) {
        QTest::newRow(name) << operation << level << sign << pairs << answers << wrongValues;
    };
    // Examples: subtraction 1 has 36 pairs with a > b among 1..9. Division 2 answers start at 2
    // because 18/9 is the smallest exact quotient of a two-digit by a one-digit number, while
    // truncated wrong values reach 1, as 10/9 gives.
    row("addition 1", 1, 1, u'+', 81, {2, 18}, {2, 18});
    row("addition 2", 1, 2, u'+', 810, {11, 108}, {11, 108});
    row("addition 3", 1, 3, u'+', 8100, {20, 198}, {20, 198});
    row("subtraction 1", 2, 1, u'-', 36, {1, 8}, {1, 8});
    row("subtraction 2", 2, 2, u'-', 810, {1, 98}, {1, 98});
    row("subtraction 3", 2, 3, u'-', 4005, {1, 89}, {1, 89});
    row("multiplication 1", 3, 1, u'x', 81, {1, 81}, {1, 81});
    row("multiplication 2", 3, 2, u'x', 810, {10, 891}, {10, 891});
    row("multiplication 3", 3, 3, u'x', 8100, {100, 9801}, {100, 9801});
    row("division 1", 4, 1, u':', 23, {1, 9}, {1, 9});
    row("division 2", 4, 2, u':', 254, {2, 99}, {1, 99});
    row("division 3", 4, 3, u':', 196, {1, 9}, {1, 9});
}

void TestGenerator::promisesAndCoverage() {
    QFETCH(int, operation);
    QFETCH(int, level);
    QFETCH(QChar, sign);
    QFETCH(int, pairs);
    QFETCH(Bounds, answers);
    QFETCH(Bounds, wrongValues);
    QCOMPARE(possiblePairs(operation, level), pairs); // the table agrees with the rules

    // Sixteen calls per possible pair leave a missed pair with odds of about one in
    // a thousand even for 8100 pairs; the fixed seed makes the run the same every time.
    const int calls = std::max(16 * pairs, 8000);
    const Promise promise{operation, level, sign, answers, wrongValues};
    // Adding 10*operation + level gives each of the twelve rows its own seed.
    QuizRandom random(0x5eed0000u + static_cast<unsigned>(10 * operation + level));
    // Indexed by 100*a + b; operands never exceed 99, so every index is below 10000.
    std::vector<bool> pairSeen(100 * 100);
    int distinctPairs = 0;
    std::array<int, QuestionRecord::ChoiceCount + 1> slotCount{};
    // Both start inverted, low at the top bound and high at the bottom, so the first question sets
    // them. The final comparisons then prove the extremes were actually reached.
    Bounds answersSeen{answers.high, answers.low};
    Bounds wrongSeen{wrongValues.high, wrongValues.low};

    for (int call = 0; call < calls; ++call) {
        const QuestionRecord question = GenerateQuestion(operation, level, random);
        const Inspection seen = inspect(question, promise);
        if (!seen.problem.isEmpty())
            QFAIL(qPrintable(seen.problem + ": " + describe(question)));

        const auto pairIndex = static_cast<std::size_t>(100 * seen.a + seen.b);
        distinctPairs += pairSeen[pairIndex] ? 0 : 1;
        pairSeen[pairIndex] = true;
        // seed.slot is at least 1 here, since inspect reports a missing right answer as a problem.
        ++slotCount[static_cast<std::size_t>(seen.slot)];
        answersSeen = {std::min(answersSeen.low, seen.answer),
                       std::max(answersSeen.high, seen.answer)};
        for (qint64 wrong : seen.wrong)
            wrongSeen = {std::min(wrongSeen.low, wrong), std::max(wrongSeen.high, wrong)};
    }

    // Every pair seen is a possible one (checked per call), so equal counts mean equal sets.
    QCOMPARE(distinctPairs, pairs);
    QCOMPARE(answersSeen.low, answers.low);
    QCOMPARE(answersSeen.high, answers.high);
    QCOMPARE(wrongSeen.low, wrongValues.low);
    QCOMPARE(wrongSeen.high, wrongValues.high);
    // Each place about a quarter of the time: 10 % either way is over five standard
    // deviations at 8000 calls.
    for (int slot = 1; slot <= QuestionRecord::ChoiceCount; ++slot) {
        // Multiplying by four scales the expected quarter to 1.
        const double share = slotCount[static_cast<std::size_t>(slot)] * 4.0 / calls;
        QVERIFY2(share > 0.9 && share < 1.1,
                 qPrintable(QStringLiteral("slot %1 holds the right answer %2 times in %3")
                                .arg(slot)
                                .arg(slotCount[static_cast<std::size_t>(slot)])
                                .arg(calls)));
    }
}

void TestGenerator::followsTheSpecifiedDrawOrder_data() {
    addOperationLevelColumns();
    // Twelve rows: every operation at every level.
    for (int operation = 1; operation <= 4; ++operation)
        for (int level = 1; level <= 3; ++level)
            QTest::addRow("operation %d level %d", operation, level) << operation << level;
}

// Same seed, same draws: any other order or number of draws tells within a few calls.
void TestGenerator::followsTheSpecifiedDrawOrder() {
    QFETCH(int, operation);
    QFETCH(int, level);
    QuizRandom generatorRandom(2026);
    QuizRandom specifiedRandom(2026);
    for (int call = 0; call < 400; ++call)
        QCOMPARE(fieldsOf(GenerateQuestion(operation, level, generatorRandom)),
                 fieldsOf(specifiedQuestion(operation, level, specifiedRandom)));
}

void TestGenerator::outOfRangeArgumentsActAsTheNearestValidOnes_data() {
    addOperationLevelColumns();
    QTest::addColumn<int>("asOperation");
    QTest::addColumn<int>("asLevel");
    // The table expects any operation outside 1 to 4, including 0, to act as division. Levels
    // below 1 or above 3 clamp to 1 or 3, independently of the operation.
    QTest::newRow("operation 0") << 0 << 1 << 4 << 1;
    QTest::newRow("operation 5") << 5 << 2 << 4 << 2;
    QTest::newRow("operation -1") << -1 << 3 << 4 << 3;
    QTest::newRow("operation 32767") << 32767 << 1 << 4 << 1;
    QTest::newRow("level 0") << 1 << 0 << 1 << 1;
    QTest::newRow("level -32768") << 2 << -32768 << 2 << 1;
    QTest::newRow("level 4") << 3 << 4 << 3 << 3;
    QTest::newRow("level 1000, division") << 4 << 1000 << 4 << 3;
    QTest::newRow("both out of range") << 9 << 9 << 4 << 3;
}

void TestGenerator::outOfRangeArgumentsActAsTheNearestValidOnes() {
    QFETCH(int, operation);
    QFETCH(int, level);
    QFETCH(int, asOperation);
    QFETCH(int, asLevel);
    // Identical seeds on both sides mean that matching fields prove the same draws, not just
    // similar questions.
    QuizRandom random(7);
    QuizRandom validRandom(7);
    for (int call = 0; call < 200; ++call)
        QCOMPARE(fieldsOf(GenerateQuestion(operation, level, random)),
                 fieldsOf(GenerateQuestion(asOperation, asLevel, validRandom)));
}

void TestGenerator::choiceAccessor() {
    QuizRandom random(1);
    const QuestionRecord question = GenerateQuestion(1, 1, random);
    QCOMPARE(question.choice(1), question.Choice1);
    QCOMPARE(question.choice(2), question.Choice2);
    QCOMPARE(question.choice(3), question.Choice3);
    QCOMPARE(question.choice(4), question.Choice4);
    // Indices outside 1 to 4 give an empty string rather than a field.
    QVERIFY(question.choice(0).isEmpty());
    QVERIFY(question.choice(5).isEmpty());
}

void TestGenerator::drawIsReproducibleAndInRange() {
    QuizRandom first(99);
    QuizRandom second(3);
    // seed() resets an existing generator, so second, built with another seed, must replay first
    // exactly.
    second.seed(99);
    for (int i = 0; i < 1000; ++i) {
        // n cycles through 1..100, which includes draw(1), whose only allowed result is 0.
        const int n = 1 + i % 100;
        const int value = first.draw(n);
        QCOMPARE(second.draw(n), value);
        QVERIFY(value >= 0 && value < n);
    }
    // Nothing to choose from: 0, and the sequence does not move.
    QCOMPARE(first.draw(0), 0);
    QCOMPARE(first.draw(-5), 0);
    // Equal draws after the two empty calls show that neither call advanced first's sequence.
    QCOMPARE(first.draw(1000000), second.draw(1000000));
}

void TestGenerator::clockSeedsDiffer() {
    QuizRandom first;
    QuizRandom second;
    first.seedFromClock();
    // The pause lets the clock move, so the two seeds are taken at different times.
    QThread::msleep(2);
    second.seedFromClock();
    QList<int> firstDraws;
    QList<int> secondDraws;
    for (int i = 0; i < 4; ++i) {
        // Drawing from a range of 2^30 makes an accidental match of all four values negligible.
        firstDraws << first.draw(1 << 30);
        secondDraws << second.draw(1 << 30);
    }
    QVERIFY(firstDraws != secondDraws);
}

QTEST_GUILESS_MAIN(TestGenerator)
#include "test_generator.moc"
