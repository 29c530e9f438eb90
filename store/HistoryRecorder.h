#pragma once

#include "History.h"

#include <QElapsedTimer>
#include <QSet>
#include <functional>

// Follows the play of a set and writes each question to the history once it
// is solved: the wrong clicks before the right one and the time it took. The
// history is asked for only when the first question is solved, so a run
// without answers never loads it.
class HistoryRecorder {
public:
    // The history, loaded on first use; it may throw SumquillError.
    using HistorySource = std::function<History&()>;
    // Tells the user about a history that cannot be written; each message once.
    using Reporter = std::function<void(const QString& message)>;
    using Clock = std::function<QDateTime()>;

    HistoryRecorder(HistorySource history, Reporter report,
                    Clock clock = &QDateTime::currentDateTime);

    // Question `number` (1 to 10) of a set is on view; the first starts a set.
    void questionShown(int operation, int level, int number, const QString& question,
                       const QString& answer);
    // A click on an answer was judged. The first right one records the question.
    void answerJudged(bool right);
    void setFinished();
    void setLeftByBack();

private:
    void endSet(SetEnd how);
    void write(const std::function<void(History&)>& work);

    HistorySource Source;
    Reporter Report;
    Clock Now;
    QSet<QString> Reported;

    QString SetToken;
    QDateTime SetStarted;
    bool SetWritten = false;
    SolvedQuestion Current;
    QElapsedTimer SinceShown;
    bool Solved = true; // nothing on view yet
};
