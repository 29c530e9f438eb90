/*
 * Turns one child's kept answers into the schedule's stored answers and builds that child's
 * schedule. StoredAnswersOf parses each question text back into a Fact and drops any that does not
 * parse. ReadPracticeSchedule gathers operations 1 to 4 into one schedule.
 */
#include "PracticeHistory.h"

QList<StoredAnswer> StoredAnswersOf(qint64 child, const QList<KeptAnswer>& kept) {
    QList<StoredAnswer> answers;
    answers.reserve(kept.size());
    for (const KeptAnswer& answer : kept)
        if (const auto fact =
                Fact::fromQuestionText(answer.operation, answer.level, answer.question))
            answers.append({child, *fact, answer.shown, answer.firstTryRight});
    return answers;
}

PracticeSchedule ReadPracticeSchedule(History& history, qint64 child, const QDateTime& now) {
    QList<StoredAnswer> answers;
    for (int operation = 1; operation <= 4; ++operation)
        answers += StoredAnswersOf(child, history.answers(child, operation));
    return PracticeSchedule(answers, child, now);
}
