#include "HistoryModules.h"

#include "Children.h"
#include "DiskWriter.h"
#include "ErrorBox.h"
#include "History.h"
#include "HistoryModule.h"
#include "HistoryRecorder.h"
#include "Modules.h"
#include "PackLines.h"
#include "Playing.h"
#include "PracticeWiring.h"
#include "ProgressModule.h"
#include "SystemSettings.h"
#include "TForm1.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFile>
#include <QTimer>
#include <future>
#include <memory>
#include <type_traits>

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

// The history's children, on the thread that writes.
Children& WrittenChildren() {
    auto* children = dynamic_cast<Children*>(&WrittenHistory());
    if (!children)
        throw SumquillError(QStringLiteral("The history file keeps no children"));
    return *children;
}

// Runs `call` on the children where the history is written and waits for
// its result, or its exception.
template <typename Call> auto OnWriter(Call call) {
    using Result = decltype(call(WrittenChildren()));
    std::promise<Result> promise;
    std::future<Result> result = promise.get_future();
    RunOnDiskWriter([&promise, &call] {
        try {
            if constexpr (std::is_void_v<Result>) {
                call(WrittenChildren());
                promise.set_value();
            } else {
                promise.set_value(call(WrittenChildren()));
            }
        } catch (...) {
            promise.set_exception(std::current_exception());
        }
    });
    return result.get();
}

class WriterChildren : public Children {
public:
    QList<Child> children() override {
        return OnWriter([](Children& kept) { return kept.children(); });
    }
    qint64 addChild(const QString& name) override {
        return OnWriter([&name](Children& kept) { return kept.addChild(name); });
    }
    void renameChild(qint64 id, const QString& name) override {
        OnWriter([id, &name](Children& kept) { kept.renameChild(id, name); });
    }
    void removeChild(qint64 id) override {
        OnWriter([id](Children& kept) { kept.removeChild(id); });
    }
};


// The same history for reading what to practise; not opened for that alone
// where no answer was ever kept.
History* WrittenHistoryIfKept() {
    if (!Written && !QFile::exists(DefaultHistoryPath()))
        return nullptr;
    return &WrittenHistory();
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

void OpenProgressWindow(QWidget* parent, const QStringList& lines, ProgressSetup setup) {
    History& history = UserHistory();
    setup.children = dynamic_cast<Children*>(&history);
    SUMQUILL_MODULE_ENTRY(QStringLiteral("progress"), SumquillShowProgress)
    (parent, &history, &lines, &setup);
}

void KeepHistory(TForm1& window) {
    KeepHistoryIn(window, &WrittenHistory);
}

void KeepHistoryIn(TForm1& window, std::function<History&()> history) {
    auto* recorder = new HistoryRecorder(std::move(history), &ShowErrorBox,
                                         &QDateTime::currentDateTime, &window);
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
    if (const Playing* playing = PlayingIn(window)) {
        recorder->playFor(playing->player());
        QObject::connect(playing, &Playing::playerChanged, recorder, &HistoryRecorder::playFor);
    }
    // At quit the answers still waiting are tried a last time; the writer
    // then closes its history, on its own thread, before it ends.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, recorder,
                     [recorder] {
                         recorder->finish();
                         RunOnDiskWriter([] { Written.reset(); });
                     });
    FollowPracticeWaiting(window, &WrittenHistoryIfKept);
    if (const Playing* playing = PlayingIn(window)) {
        const auto practiseFor = [window = &window](const std::optional<Player>& player) {
            // The guest has nothing kept, so nothing to practise; no one chosen
            // is the only child.
            if (player && player->isGuest())
                PracticePlayerChanged(*window, std::nullopt);
            else
                PracticePlayerChanged(*window, player ? player->child->id : 0);
        };
        practiseFor(playing->player());
        QObject::connect(playing, &Playing::playerChanged, &window, practiseFor);
    }
}

Children& HistoryChildren() {
    static WriterChildren children;
    return children;
}

QList<Child> ChildrenAtStart() {
    if (!QFileInfo::exists(DefaultHistoryPath()))
        return {};
    return WrittenChildren().children();
}

namespace {

// "Practise these" for a child who is not the one playing: from now on that
// child plays. The only child, with no one chosen, plays already.
void PlayChild(Playing& playing, qint64 child) {
    const std::optional<Player>& now = playing.player();
    if (!now || (now->child && now->child->id == child))
        return;
    for (const Child& kept : HistoryChildren().children())
        if (kept.id == child)
            playing.setPlayer(Player{kept});
}

} // namespace

void OpenProgressWindow(TForm1& window) {
    // The question solved just before shows in the window too, unless the
    // disk keeps it waiting: the grown-up is not made to wait long for it.
    if (DiskWriter* writer = ProgramDiskWriter())
        writer->drain(ProgressWaitMs);
    QStringList lines;
    for (int n = 0; n <= PackLine::LastShipped; ++n)
        lines << window.line(n);
    ProgressSetup setup;
    if (Playing* playing = PlayingIn(window)) {
        if (const std::optional<Player>& player = playing->player(); player && player->child)
            setup.firstChild = player->child->id;
        setup.gate = &playing->gate();
        setup.practise = [window = &window, playing](qint64 child, int operation) {
            PlayChild(*playing, child);
            StartPractice(*window, child, operation);
        };
    }
    OpenProgressWindow(&window, lines, std::move(setup));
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
