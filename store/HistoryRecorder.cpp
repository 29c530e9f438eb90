#include "HistoryRecorder.h"

#include "Error.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUuid>

HistoryRecorder::HistoryRecorder(HistorySource history, Reporter report, Clock clock,
                                 QObject* parent)
    : QObject(parent), Source(std::move(history)), Report(std::move(report)),
      Now(std::move(clock)) {
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                &HistoryRecorder::flush);
}

HistoryRecorder::~HistoryRecorder() {
    flush();
}

void HistoryRecorder::questionShown(int operation, int level, const QString& question,
                                    const QString& answer) {
    flush();
    if (SetToken.isEmpty()) {
        SetToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
        SetStarted = Now();
        SetWritten = false;
        Number = 0;
    }
    Current = SolvedQuestion{};
    Current.setToken = SetToken;
    Current.setStarted = SetStarted;
    Current.operation = operation;
    Current.level = level;
    Current.number = ++Number;
    Current.shown = Now();
    Current.question = question;
    Current.answer = answer;
    SinceShown.start();
    Solved = false;
}

void HistoryRecorder::answerJudged(bool right) {
    flush();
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
    Waiting = Current;
    SetWritten = true;
    QTimer::singleShot(0, this, &HistoryRecorder::flush);
}

void HistoryRecorder::flush() {
    if (!Waiting)
        return;
    const SolvedQuestion solved = *Waiting;
    Waiting.reset();
    write([&](History& history) { history.recordQuestion(solved); });
}

void HistoryRecorder::setFinished() {
    endSet(SetEnd::Finished);
}

void HistoryRecorder::setLeft() {
    endSet(SetEnd::LeftByBack);
}

void HistoryRecorder::endSet(SetEnd how) {
    flush();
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
