#pragma once

#include "History.h"
#include "Player.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class HistoryQueue;

// Follows the rules of a set through their signals (a question shown, a
// question solved with the wrong clicks before it, the set's end) and keeps
// each solved question and each played set's end in the history. The history
// is asked for only when the first question is solved, so a run without
// answers never loads it.
//
// The writes go to the program's disk writer (see DiskWriter.h) the moment
// they are known, and run there in order; without a writer they run at once.
// A write that cannot be made now is kept in memory, in order, and tried again
// with the next one (no sooner after a failed attempt than that attempt took),
// on a timer, and once more at finish(): nothing answered is dropped while the
// program runs. The user is told when writing starts to
// fail, and at finish() when answers could not be kept, each time with how
// many answers wait.
class HistoryRecorder : public QObject {
    Q_OBJECT

public:
    // The history, asked for on the thread that writes; it may throw SumquillError.
    using HistorySource = std::function<History&()>;
    // Tells the user about the history, on the recorder's thread.
    using Reporter = std::function<void(const QString& message)>;
    using Clock = std::function<QDateTime()>;

    static constexpr int RetryIntervalMs = 5000;

    HistoryRecorder(HistorySource history, Reporter report,
                    Clock clock = &QDateTime::currentDateTime, QObject* parent = nullptr);
    // Makes the last attempt (finish()) unless it was made.
    ~HistoryRecorder() override;

    // Whose sets are kept from the next set on: no one chosen (the only
    // child, or the one who played last), a child, or the guest, whose sets
    // are not kept at all. The set under way keeps the player it began with.
    void playFor(const std::optional<Player>& player);

    // A question is on view; the first after a set's end starts a new set,
    // a practice set when `practice`.
    void questionShown(int operation, int level, const QString& question, const QString& answer,
                       bool practice = false);
    // The question on view was solved after `wrongClicks` wrong answers.
    void questionSolved(int wrongClicks);
    // A wrong click on the question on view after it was solved.
    void wrongAfterSolved();
    void setFinished();
    void setLeft();

    // Tries again what waits; the timer calls it while anything does.
    void retry();
    // The last attempt, at quit: what still cannot be written is told with
    // its count. Later answers are no longer recorded.
    void finish();

    // Answers waiting to be written, as last heard from the writes.
    int waiting() const { return Waiting; }
    const QTimer& retryTimer() const { return RetryTimer; }

private:
    void endSet(SetEnd how);
    void send(std::function<void(HistoryQueue&)> step);
    void heard(int waiting);

    std::shared_ptr<HistoryQueue> Queue;
    Clock Now;
    QTimer RetryTimer;
    int Waiting = 0;
    bool RetryPending = false;
    bool Finished = false;

    qint64 NextChild = 0;
    bool NextGuest = false;

    QString SetToken;
    QDateTime SetStarted;
    qint64 SetChild = 0;
    bool SetGuest = false;
    bool SetPractice = false;
    int Number = 0;
    bool SetWritten = false;
    SolvedQuestion Current;
    QElapsedTimer SinceShown;
    bool OnView = false;       // a question is on view and not yet solved
    bool SolvedOnView = false; // the question on view was solved and written
};
