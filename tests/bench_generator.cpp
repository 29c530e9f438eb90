#include "QuestionGenerator.h"

#include <QtTest>

// Time per question for every operation and level. The rejection loops make single calls
// vary widely (division level 3 redraws most), so each figure is a mean over many calls.
class BenchGenerator : public QObject {
    Q_OBJECT

private slots:
    void generateQuestion_data();
    void generateQuestion();
};

void BenchGenerator::generateQuestion_data() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("level");
    const char* const names[] = {"addition", "subtraction", "multiplication", "division"};
    for (int operation = 1; operation <= 4; ++operation)
        for (int level = 1; level <= 3; ++level)
            QTest::addRow("%s %d", names[operation - 1], level) << operation << level;
}

void BenchGenerator::generateQuestion() {
    QFETCH(int, operation);
    QFETCH(int, level);
    QuizRandom random(20261214);
    qsizetype textLength = 0; // keeps the calls from being optimised away
    QBENCHMARK {
        textLength += GenerateQuestion(operation, level, random).QuestionText.size();
    }
    QVERIFY(textLength > 0);
}

QTEST_GUILESS_MAIN(BenchGenerator)
#include "bench_generator.moc"
