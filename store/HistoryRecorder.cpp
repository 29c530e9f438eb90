#include "HistoryRecorder.h"

#include "Error.h"

#include <QUuid>

HistoryRecorder::HistoryRecorder(HistorySource history, Reporter report, Clock clock)
    : Source(std::move(history)), Report(std::move(report)), Now(std::move(clock)) {}

void HistoryRecorder::questionShown(int operation, int level, int number, const QString& question,
                                    const QString& answer) {
    if (number == 1 || SetToken.isEmpty()) {
        SetToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
        SetStarted = Now();
        SetWritten = false;
    }
    Current = SolvedQuestion{};
    Current.setToken = SetToken;
    Current.setStarted = SetStarted;
    Current.operation = operation;
    Current.level = level;
    Current.number = number;
    Current.shown = Now();
    Current.question = question;
    Current.answer = answer;
    SinceShown.start();
    Solved = false;
}

void HistoryRecorder::answerJudged(bool right) {
    // Clicks after the right one change nothing of what is kept.
    if (Solved)
        return;
    if (!right) {
        ++Current.wrongClicks;
        return;
    }
    Solved = true;
    Current.firstTryRight = Current.wrongClicks == 0;
    Current.seconds = SinceShown.elapsed() / 1000.0;
    write([this](History& history) { history.recordQuestion(Current); });
    SetWritten = true;
}

void HistoryRecorder::setFinished() {
    endSet(SetEnd::Finished);
}

void HistoryRecorder::setLeftByBack() {
    endSet(SetEnd::LeftByBack);
}

void HistoryRecorder::endSet(SetEnd how) {
    // A set left before any question was solved was not played: nothing to keep.
    if (SetWritten) {
        const QString token = SetToken;
        const QDateTime ended = Now();
        write([&](History& history) { history.endSet(token, ended, how); });
    }
    SetToken.clear();
    SetWritten = false;
    Solved = true;
}

void HistoryRecorder::write(const std::function<void(History&)>& work) {
    try {
        work(Source());
    } catch (const SumquillError& error) {
        if (!Reported.contains(error.message())) {
            Reported.insert(error.message());
            Report(error.message());
        }
    }
}
