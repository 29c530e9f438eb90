#include "HistoryModules.h"

#include "DiskWriter.h"
#include "ErrorBox.h"
#include "History.h"
#include "HistoryModule.h"
#include "HistoryRecorder.h"
#include "Modules.h"
#include "ProgressModule.h"
#include "ProgressWords.h"
#include "SystemSettings.h"
#include "TForm1.h"

#include <QCoreApplication>
#include <QTimer>
#include <memory>

namespace {

std::unique_ptr<History> Opened;
// The recorder's own history, made, used and closed where its writes run:
// a Qt SQL connection belongs to the thread that made it.
std::unique_ptr<History> Written;

History* OpenHistoryModule() {
    return SUMQUILL_MODULE_ENTRY(QStringLiteral("history"),
                                 SumquillOpenHistory)(DefaultHistoryPath());
}

History& WrittenHistory() {
    if (!Written)
        Written.reset(OpenHistoryModule());
    return *Written;
}

} // namespace

History& UserHistory() {
    if (!Opened) {
        Opened.reset(OpenHistoryModule());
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
        new HistoryRecorder(&WrittenHistory, &ShowErrorBox, &QDateTime::currentDateTime, &window);
    const QuizSet* quiz = &window.quiz();
    QObject::connect(
        quiz, &QuizSet::questionShown, recorder,
        [quiz, recorder](int operation, int level, const QString& question, const QString& answer) {
            recorder->questionShown(operation, level, question, answer, quiz->isPractice());
        });
    QObject::connect(quiz, &QuizSet::questionSolved, recorder, &HistoryRecorder::questionSolved);
    QObject::connect(quiz, &QuizSet::wrongAfterSolved, recorder,
                     &HistoryRecorder::wrongAfterSolved);
    QObject::connect(quiz, &QuizSet::setFinished, recorder, &HistoryRecorder::setFinished);
    QObject::connect(quiz, &QuizSet::setLeft, recorder, &HistoryRecorder::setLeft);
    // At quit the answers still waiting are tried a last time; the writer
    // then closes its history, on its own thread, before it ends.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, recorder,
                     [recorder] {
                         recorder->finish();
                         RunOnDiskWriter([] { Written.reset(); });
                     });
}

void OpenProgressWindow(TForm1& window) {
    // The question solved just before shows in the window too, unless the
    // disk keeps it waiting: the grown-up is not made to wait long for it.
    if (DiskWriter* writer = ProgramDiskWriter())
        writer->drain(ProgressWaitMs);
    QStringList lines;
    for (int n = 0; n <= ProgressWords.back().line; ++n)
        lines << window.line(n);
    OpenProgressWindow(&window, lines);
}

void SendHistoryToSchool(QObject& owner) {
    if (!SchoolServerNamed())
        return;
    QTimer::singleShot(0, &owner, Guarded([owner = &owner] {
        if (QObject* sync = SUMQUILL_MODULE_ENTRY(QStringLiteral("history"),
                                                  SumquillStartSchoolSync)(DefaultHistoryPath()))
            sync->setParent(owner);
    }));
}
