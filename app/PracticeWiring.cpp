// The level menu's practice button fed from the history, read on the disk
// writer's thread so that the window never waits for the disk.
#include "PracticeWiring.h"

#include "DiskWriter.h"
#include "Error.h"
#include "ErrorBox.h"
#include "PackLines.h"
#include "PracticeHistory.h"
#include "TForm1.h"

#include <QEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>

namespace {

class PracticeFollower : public QObject {
    Q_OBJECT

public:
    PracticeFollower(TForm1& window, PracticeHistorySource history)
        : QObject(&window), Window(window), Source(std::move(history)) {
        Window.installEventFilter(this);
    }

    void setPlayer(std::optional<qint64> child) { Child = child; }

    // Works the schedule out anew; `then` runs once the window has it. The
    // writer runs its jobs in order and their answers come back in order, so
    // the last reading asked for is the last one the window gets.
    void refresh(std::function<void()> then = nullptr) {
        if (!Child) {
            Window.clearPracticeSchedule();
            if (then)
                then();
            return;
        }
        RunOnDiskWriter([self = QPointer<PracticeFollower>(this), source = Source, child = *Child,
                         then = std::move(then)] {
            std::optional<PracticeSchedule> schedule;
            try {
                if (History* history = source())
                    schedule = ReadPracticeSchedule(*history, child, QDateTime::currentDateTime());
            } catch (const SumquillError&) {
                // A history that cannot be read offers no practice; the
                // recorder tells of it when it writes there.
            }
            // The follower lives as long as the window, which outlasts the writer's jobs.
            PracticeFollower* follower = self.data();
            if (!follower)
                return;
            QMetaObject::invokeMethod(
                follower,
                [self, child, schedule, then] {
                    // Read for a player who has gone since: the reading for
                    // the new one is on its way.
                    if (!self || self->Child != child)
                        return;
                    if (schedule)
                        self->Window.setPracticeSchedule(*schedule);
                    else
                        self->Window.clearPracticeSchedule();
                    if (then)
                        RunGuarded(then);
                },
                Qt::QueuedConnection);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The first reading waits for the first frame: start-up loads no
        // history for it.
        if (watched == &Window && event->type() == QEvent::Paint) {
            Window.removeEventFilter(this);
            QMetaObject::invokeMethod(
                this, [this] { refresh(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    TForm1& Window;
    PracticeHistorySource Source;
    std::optional<qint64> Child = 0; // the only child, until a player is chosen
};

PracticeFollower* FollowerOf(TForm1& window) {
    return window.findChild<PracticeFollower*>(QString(), Qt::FindDirectChildrenOnly);
}

void ShowNotice(TForm1& window, const QString& text) {
    QMessageBox::information(&window, ApplicationTitle(), text);
}

} // namespace

void FollowPracticeWaiting(TForm1& window, PracticeHistorySource history) {
    auto* follower = new PracticeFollower(window, std::move(history));
    // Behind the set's last answers, which its recorder sent to the writer
    // first. Until the new reading is in, the old one offers nothing: it may
    // name facts this very set has just practised.
    const auto afterSet = [&window, follower] {
        window.clearPracticeSchedule();
        follower->refresh();
    };
    QObject::connect(&window.quiz(), &QuizSet::setFinished, follower, afterSet);
    QObject::connect(&window.quiz(), &QuizSet::setLeft, follower, afterSet);
}

void PracticePlayerChanged(TForm1& window, std::optional<qint64> child) {
    if (PracticeFollower* follower = FollowerOf(window)) {
        follower->setPlayer(child);
        follower->refresh();
    }
}

void StartPractice(TForm1& window, qint64 child, int operation, const PracticeNotice& tell) {
    const auto start = [&window, operation, tell] {
        if (window.StartPracticeOrLevelMenu(operation) || window.screen() != Screen::LevelMenu)
            return;
        const QString nothing = window.line(PackLine::Practice::NothingDue);
        (tell ? tell : ShowNotice)(window, nothing);
    };
    PracticeFollower* follower = FollowerOf(window);
    if (!follower) {
        start();
        return;
    }
    // The practice is the child's: from here on the child plays. Where the
    // window shows who plays, the switch of player belongs here too, before
    // the schedule is read for that child.
    follower->setPlayer(child);
    follower->refresh(start);
}

#include "PracticeWiring.moc"
