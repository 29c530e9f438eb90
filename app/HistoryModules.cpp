#include "HistoryModules.h"

#include "ErrorBox.h"
#include "History.h"
#include "HistoryModule.h"
#include "HistoryRecorder.h"
#include "Modules.h"
#include "ProgressModule.h"
#include "ProgressWords.h"
#include "TForm1.h"

#include <QCoreApplication>
#include <memory>

namespace {
std::unique_ptr<History> Opened;
}

History& UserHistory() {
    if (!Opened) {
        Opened.reset(SUMQUILL_MODULE_ENTRY(QStringLiteral("history"),
                                           SumquillOpenHistory)(DefaultHistoryPath()));
        // Closed while Qt is still there, after whatever writes at the end.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         [] { Opened.reset(); });
    }
    return *Opened;
}

void OpenProgressWindow(QWidget* parent, const QStringList& lines) {
    History& history = UserHistory();
    const QString title = ApplicationTitle();
    SUMQUILL_MODULE_ENTRY(QStringLiteral("progress"), SumquillShowProgress)
    (parent, &history, &lines, &title);
}

void KeepHistory(TForm1& window) {
    auto* recorder =
        new HistoryRecorder(&UserHistory, &ShowErrorBox, &QDateTime::currentDateTime, &window);
    const QuizSet* quiz = &window.quiz();
    QObject::connect(quiz, &QuizSet::questionShown, recorder, &HistoryRecorder::questionShown);
    QObject::connect(quiz, &QuizSet::answerJudged, recorder,
                     [recorder](bool right) { recorder->answerJudged(right); });
    QObject::connect(quiz, &QuizSet::setFinished, recorder, &HistoryRecorder::setFinished);
    QObject::connect(quiz, &QuizSet::setLeft, recorder, &HistoryRecorder::setLeft);
}

void OpenProgressWindow(TForm1& window) {
    // The question solved just before shows in the window too.
    if (auto* recorder = window.findChild<HistoryRecorder*>())
        recorder->flush();
    QStringList lines;
    for (int n = 0; n <= ProgressWords.back().line; ++n)
        lines << window.line(n);
    OpenProgressWindow(&window, lines);
}
