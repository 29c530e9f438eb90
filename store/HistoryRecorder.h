#pragma once

#include "History.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <functional>
#include <optional>

// Follows the play of a set and writes each question to the history once it
// is solved: the wrong clicks before the right one and the time it took. The
// history is asked for only when the first question is solved, so a run
// without answers never loads it.
//
// The write waits until control is back in the event loop, so that the
// feedback of the click is on screen first; whatever comes next (another
// click, the next question, the end of the set, quitting) writes anything
// still waiting before it goes on. A click that was answered is thus kept.
class HistoryRecorder : public QObject {
    Q_OBJECT

public:
    // The history, loaded on first use; it may throw SumquillError.
    using HistorySource = std::function<History&()>;
    // Tells the user about a history that cannot be written; each message once.
    using Reporter = std::function<void(const QString& message)>;
    using Clock = std::function<QDateTime()>;

    HistoryRecorder(HistorySource history, Reporter report,
                    Clock clock = &QDateTime::currentDateTime, QObject* parent = nullptr);
    ~HistoryRecorder() override;

    // A question is on view; the first after a set's end starts a new set.
    void questionShown(int operation, int level, const QString& question, const QString& answer);
    // A click on an answer was judged. The first right one records the question.
    void answerJudged(bool right);
    void setFinished();
    void setLeft();

    // Writes what is waiting now.
    void flush();

private:
    void endSet(SetEnd how);
    void write(const std::function<void(History&)>& work);

    HistorySource Source;
    Reporter Report;
    Clock Now;
    QSet<QString> Reported;

    QString SetToken;
    QDateTime SetStarted;
    int Number = 0;
    bool SetWritten = false;
    SolvedQuestion Current;
    QElapsedTimer SinceShown;
    bool Solved = true; // nothing on view yet
    std::optional<SolvedQuestion> Waiting;
};
