#include "HistoryRecorder.h"

#include "DiskWriter.h"
#include "Error.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QUuid>
#include <deque>
#include <variant>

namespace {

struct SetEnded {
    QString setToken;
    QDateTime ended;
    SetEnd how;
};

struct LateWrongClick {
    QString setToken;
    int number;
};

using Entry = std::variant<SolvedQuestion, SetEnded, LateWrongClick>;

QString WithSentence(const QString& message, const QString& sentence) {
    return message + (message.endsWith(u'.') ? QStringLiteral(" ") : QStringLiteral(". ")) +
           sentence;
}

QString WaitingSentence(int answers) {
    if (answers == 0)
        return QStringLiteral("The quiz goes on; the end of the set waits to be written");
    if (answers == 1)
        return QStringLiteral("The quiz goes on; 1 answer waits to be written");
    return QStringLiteral("The quiz goes on; %1 answers wait to be written").arg(answers);
}

QString LostSentence(int answers) {
    if (answers == 0)
        return QStringLiteral("The end of the last set was not kept");
    if (answers == 1)
        return QStringLiteral("1 answer was not kept");
    return QStringLiteral("%1 answers were not kept").arg(answers);
}

} // namespace

// What waits to be written, in order, where the writes run (the disk
// writer's thread in the program). Only the recorder's steps touch it, one at
// a time.
class HistoryQueue {
public:
    using Tell = std::function<void(const QString&)>;
    using Heard = std::function<void(int waiting)>;

    HistoryQueue(HistoryRecorder::HistorySource source, Tell tell, Heard heard)
        : Source(std::move(source)), TellUser(std::move(tell)), HeardBack(std::move(heard)) {}

    void add(Entry entry) {
        Entries.push_back(std::move(entry));
        // While the file is locked each attempt waits out the history's busy
        // timeout: answers that come sooner after a failed attempt than it
        // took wait behind it, so that the writer's other work goes on.
        if (!Failing.isEmpty() && FailedAttemptMs >= LongAttemptMs &&
            !SinceFailure.hasExpired(FailedAttemptMs)) {
            HeardBack(answers());
            return;
        }
        write();
    }

    void write() {
        QElapsedTimer attempt;
        attempt.start();
        const QString problem = writeWaiting();
        FailedAttemptMs = attempt.elapsed();
        SinceFailure.start();
        // Said when writing starts to fail, or fails anew for another reason;
        // not again for every answer that joins the wait.
        if (!problem.isEmpty() && problem != Failing)
            TellUser(WithSentence(problem, WaitingSentence(answers())));
        Failing = problem;
        HeardBack(answers());
    }

    void finish() {
        const QString problem = writeWaiting();
        if (!problem.isEmpty())
            TellUser(WithSentence(problem, LostSentence(answers())));
        Entries.clear();
        HeardBack(0);
    }

private:
    static void apply(History& history, const SolvedQuestion& solved) {
        history.recordQuestion(solved);
    }
    static void apply(History& history, const SetEnded& ended) {
        history.endSet(ended.setToken, ended.ended, ended.how);
    }
    static void apply(History& history, const LateWrongClick& click) {
        history.wrongAfterSolved(click.setToken, click.number);
    }

    // Writes what waits, oldest first, up to the first failure; returns its
    // message, or empty text when nothing waits any more.
    QString writeWaiting() {
        if (Entries.empty())
            return QString();
        try {
            History& history = Source();
            while (!Entries.empty()) {
                try {
                    std::visit([&](const auto& entry) { apply(history, entry); }, Entries.front());
                } catch (const HistoryNotice& notice) {
                    // Written, in a fresh file: said once, never written again.
                    TellUser(notice.message());
                }
                Entries.pop_front();
            }
        } catch (const SumquillError& error) {
            return error.message();
        }
        return QString();
    }

    int answers() const {
        int count = 0;
        for (const Entry& entry : Entries)
            count += std::holds_alternative<SolvedQuestion>(entry);
        return count;
    }

    // An attempt this long was waiting for a lock, not failing at once.
    static constexpr qint64 LongAttemptMs = 50;

    HistoryRecorder::HistorySource Source;
    Tell TellUser;
    Heard HeardBack;
    std::deque<Entry> Entries;
    QString Failing;
    QElapsedTimer SinceFailure;
    qint64 FailedAttemptMs = 0;
};

HistoryRecorder::HistoryRecorder(HistorySource history, Reporter report, Clock clock,
                                 QObject* parent)
    : QObject(parent), Now(std::move(clock)) {
    QPointer<HistoryRecorder> self(this);
    Queue = std::make_shared<HistoryQueue>(
        std::move(history),
        [report = std::move(report)](const QString& message) {
            OnGuiThread([report, message] { report(message); });
        },
        [self](int waiting) {
            OnGuiThread([self, waiting] {
                if (self)
                    self->heard(waiting);
            });
        });
    RetryTimer.setInterval(RetryIntervalMs);
    connect(&RetryTimer, &QTimer::timeout, this, &HistoryRecorder::retry);
}

HistoryRecorder::~HistoryRecorder() {
    finish();
}

void HistoryRecorder::playFor(const std::optional<Player>& player) {
    NextGuest = player && player->isGuest();
    NextChild = player && player->child ? player->child->id : 0;
}

void HistoryRecorder::questionShown(int operation, int level, const QString& question,
                                    const QString& answer, bool practice) {
    if (SetToken.isEmpty()) {
        SetToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
        SetStarted = Now();
        SetWritten = false;
        Number = 0;
        SetChild = NextChild;
        SetGuest = NextGuest;
        SetPractice = practice;
    }
    Current = SolvedQuestion{};
    Current.setToken = SetToken;
    Current.setStarted = SetStarted;
    Current.childId = SetChild;
    Current.practice = SetPractice;
    Current.operation = operation;
    Current.level = level;
    Current.number = ++Number;
    Current.shown = Now();
    Current.question = question;
    Current.answer = answer;
    SinceShown.start();
    OnView = true;
    SolvedOnView = false;
}

void HistoryRecorder::questionSolved(int wrongClicks) {
    if (!OnView)
        return;
    OnView = false;
    // The guest's sets leave nothing behind.
    if (SetGuest)
        return;
    Current.wrongClicks = wrongClicks;
    Current.firstTryRight = wrongClicks == 0;
    Current.seconds = SinceShown.elapsed() / 1000.0;
    SetWritten = true;
    SolvedOnView = true;
    send([solved = Current](HistoryQueue& queue) { queue.add(solved); });
}

void HistoryRecorder::wrongAfterSolved() {
    if (!SolvedOnView)
        return;
    send([click = LateWrongClick{Current.setToken, Current.number}](HistoryQueue& queue) {
        queue.add(click);
    });
}

void HistoryRecorder::setFinished() {
    endSet(SetEnd::Finished);
}

void HistoryRecorder::setLeft() {
    endSet(SetEnd::LeftByBack);
}

void HistoryRecorder::endSet(SetEnd how) {
    // A set left before any question was solved was not played: nothing to keep.
    if (SetWritten) {
        send([ended = SetEnded{SetToken, Now(), how}](HistoryQueue& queue) { queue.add(ended); });
    }
    SetToken.clear();
    SetWritten = false;
    OnView = false;
    SolvedOnView = false;
}

void HistoryRecorder::retry() {
    // One attempt at a time: a locked file can hold one longer than the timer's period.
    if (RetryPending)
        return;
    RetryPending = true;
    send([](HistoryQueue& queue) { queue.write(); });
}

void HistoryRecorder::finish() {
    if (Finished)
        return;
    send([](HistoryQueue& queue) { queue.finish(); });
    Finished = true;
    RetryTimer.stop();
}

void HistoryRecorder::send(std::function<void(HistoryQueue&)> step) {
    if (Finished)
        return;
    RunOnDiskWriter([queue = Queue, step = std::move(step)] { step(*queue); });
}

void HistoryRecorder::heard(int waiting) {
    Waiting = waiting;
    RetryPending = false;
    if (waiting > 0 && !Finished) {
        if (!RetryTimer.isActive())
            RetryTimer.start();
    } else {
        RetryTimer.stop();
    }
}
