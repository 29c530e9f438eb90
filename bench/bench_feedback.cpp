// The main window as a child feels it, with the program's own wiring: the
// settings store, the disk writer, the history of answers and the sound
// module. For each answer click, a right one (with its history write) and a
// wrong one in turn, three times from the click:
//   paint  the coloured word painted on the window;
//   sound  the sound's stream created at the audio server (pactl subscribe);
//   input  the GUI thread free to take the next input: an event posted right
//          after the click is delivered.
// Also the CPU the window takes at rest on each menu. Prints medians and maxima.
//
//   bench/feedback.sh [BUILD_DIR]            (runs it as below, twice)
//   BUILD_DIR/bin/bench_feedback [REST_SECONDS [CLICKS]]   (defaults: 5 s, 200)
//
// It lives beside the program in bin/, where the modules and sounds are. With
// DISPLAY set it draws on that X server, otherwise offscreen; sounds are timed
// only when pactl reaches an audio server. SUMQUILL_WRITES_ON_GUI_THREAD=1
// runs every write on the GUI thread, as the program did before it had a
// disk writer, for comparison.

#include "DiskWriter.h"
#include "HistoryModules.h"
#include "MainWindowWiring.h"
#include "SettingsStore.h"
#include "SettingsTable.h"
#include "SettingsWrites.h"
#include "SoundPlayer.h"
#include "Startup.h"
#include "TForm1.h"
#include "TextLabel.h"

#include "Fonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Counts the paints of one widget and notes the time of the last.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    int count() const { return count_; }
    Clock::time_point last() const { return last_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count_;
            last_ = Clock::now();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int count_ = 0;
    Clock::time_point last_;
};

// Every new stream at the audio server, stamped as pactl announces it, on a
// thread of its own so that a busy GUI thread cannot delay the stamp.
class StreamWatch {
public:
    StreamWatch() {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>("stdbuf"), const_cast<char*>("-oL"),
                        const_cast<char*>("pactl"), const_cast<char*>("subscribe"), nullptr};
        const bool started = posix_spawnp(&pid_, "stdbuf", &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (!started) {
            ::close(fds[0]);
            pid_ = -1;
            return;
        }
        reader_ = std::thread([this, fd = fds[0]] { read(fd); });
    }
    ~StreamWatch() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (reader_.joinable())
            reader_.join();
    }
    // The first stream announced after `since`, waiting up to `ms` for it.
    std::optional<Clock::time_point> firstAfter(Clock::time_point since, int ms) {
        std::unique_lock lock(mutex_);
        std::optional<Clock::time_point> found;
        arrived_.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            for (const Clock::time_point t : streams_)
                if (t >= since) {
                    found = t;
                    return true;
                }
            return false;
        });
        return found;
    }

private:
    void read(int fd) {
        std::string line;
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            const Clock::time_point now = Clock::now();
            line.append(buffer, size_t(got));
            for (size_t end; (end = line.find('\n')) != std::string::npos; line.erase(0, end + 1))
                if (line.substr(0, end).find("'new' on sink-input") != std::string::npos) {
                    const std::lock_guard lock(mutex_);
                    streams_.push_back(now);
                    arrived_.notify_all();
                }
        }
        ::close(fd);
    }

    pid_t pid_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Clock::time_point> streams_;
};

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the event loop as the program does and returns the share of one core
// the process used meanwhile, all its threads together, in per cent.
double CpuAtRest(int seconds) {
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    QElapsedTimer wall;
    const double before = CpuSeconds();
    wall.start();
    loop.exec();
    return (CpuSeconds() - before) / (double(wall.nsecsElapsed()) / 1e9) * 100.0;
}

// Runs the event loop until done() holds; false after ten seconds.
template <typename Done> bool RunUntil(Done done) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > 10'000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

struct Figures {
    std::vector<double> paint, sound, input;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void Report(const char* what, const std::vector<double>& times, double aim) {
    if (times.empty()) {
        std::printf("  %-6s no figures\n", what);
        return;
    }
    std::printf("  %-6s median %6.1f ms, max %6.1f ms over %zu clicks (aim: at most %.0f ms)\n",
                what, Median(times), *std::max_element(times.begin(), times.end()), times.size(),
                aim);
}

QPushButton* AnswerButton(TForm1& window, bool right) {
    for (int n = 8; n <= 11; ++n) {
        QPushButton* answer = window.button(n);
        if ((answer->text() == window.question().CorrectAnswer) == right)
            return answer;
    }
    return nullptr;
}

// One click and its three times.
void Click(TForm1& window, QPushButton* target, const PaintWatch& paints, StreamWatch* streams,
           bool soundsOn, Figures& figures) {
    const int paintsBefore = paints.count();
    bool inputTaken = false;
    Clock::time_point taken;
    const Clock::time_point clicked = Clock::now();
    QTest::mouseClick(target, Qt::LeftButton);
    // The next input: whatever the click left queued runs before it.
    QTimer::singleShot(0, &window, [&] {
        inputTaken = true;
        taken = Clock::now();
    });
    RunUntil([&] { return inputTaken && paints.count() > paintsBefore; });
    figures.input.push_back(MsBetween(clicked, taken));
    figures.paint.push_back(MsBetween(clicked, paints.last()));
    if (streams && soundsOn)
        if (const auto heard = streams->firstAfter(clicked, 2000))
            figures.sound.push_back(MsBetween(clicked, *heard));
}

// Right answers, each the first solve of a new question (so written to the
// history), and wrong ones in turn; a set is left before its end, so that the
// statistics window never comes.
Figures PlayClicks(TForm1& window, int clicks, StreamWatch* streams, bool soundsOn) {
    const PaintWatch paints(window.label(2));
    Figures right, wrong;
    for (int i = 0; i < clicks; ++i) {
        if (i % 2 == 0) {
            if (window.state().QuestionIndex == QuizSet::QuestionsPerSet - 1) {
                window.Button13Click();
                window.OperationClick(1);
                window.LevelClick(1);
            } else if (i > 0) {
                window.Button12Click();
            }
            // The sound of the new question must not count as the answer's.
            QTest::qWait(soundsOn ? 150 : 5);
        }
        Click(window, AnswerButton(window, i % 2 == 0), paints, streams, soundsOn,
              i % 2 == 0 ? right : wrong);
        QTest::qWait(soundsOn ? 150 : 5);
    }
    std::printf(" right answers (with the history write):\n");
    Report("paint", right.paint, 16);
    Report("sound", right.sound, 30);
    Report("input", right.input, 16);
    std::printf(" wrong answers:\n");
    Report("paint", wrong.paint, 16);
    Report("sound", wrong.sound, 30);
    Report("input", wrong.input, 16);
    return right;
}

int Fail(const char* what) {
    std::fprintf(stderr, "bench_feedback: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A returning user's settings and history, in a folder of the benchmark's
    // own on disk, so that each write pays for reaching the disk as at home.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    QApplication app(argc, argv);
    const int restSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int clicks = argc > 2 ? std::max(4, std::atoi(argv[2])) : 200;
    const bool onGuiThread = qEnvironmentVariableIntValue("SUMQUILL_WRITES_ON_GUI_THREAD") == 1;

    const auto store = PrepareSettingsStore(QCoreApplication::applicationDirPath());
    if (!store)
        return Fail("cannot prepare the settings");
    WriteSetting(*store, Setting::AnimatedButtons, QStringLiteral("No"));
    DiskWriter writer;
    if (!onGuiThread)
        SetProgramDiskWriter(&writer);
    SetWriteFailureReporter([](const QString& message) {
        std::fprintf(stderr, "write failed: %s\n", qPrintable(message));
    });
    InstallFontSubstitutions();
    std::unique_ptr<StreamWatch> streams;
    if (std::system("pactl info >/dev/null 2>&1") == 0)
        streams = std::make_unique<StreamWatch>();
    std::printf("writes %s; sync delay added: %s ms; audio server: %s\n",
                onGuiThread ? "on the GUI thread" : "on the disk writer",
                qEnvironmentVariableIsSet("LD_PRELOAD")
                    ? qgetenv("SUMQUILL_SYNC_DELAY_MS").isEmpty()
                          ? "50"
                          : qgetenv("SUMQUILL_SYNC_DELAY_MS").constData()
                    : "0",
                streams ? "yes" : "none (no sound figures)");

    TForm1 window;
    WireMainWindow(window, *store, &KeepHistory);
    window.show();
    PrepareSound();
    if (!QTest::qWaitForWindowExposed(&window))
        return Fail("the window did not show");
    std::printf(
        "CPU at rest on the operation menu: %.3f %% of a core over %d s (aim: under 1 %%)\n",
        CpuAtRest(restSeconds), restSeconds);
    QTest::mouseClick(window.button(1), Qt::LeftButton);
    if (!RunUntil([&] { return window.button(7)->isVisible(); }))
        return Fail("the level menu did not show");
    std::printf("CPU at rest on the level menu: %.3f %% of a core over %d s (aim: under 1 %%)\n",
                CpuAtRest(restSeconds), restSeconds);
    QTest::mouseClick(window.button(5), Qt::LeftButton);
    if (!window.button(8)->isVisible())
        return Fail("no question after the level click");

    std::printf("sounds off, %d clicks:\n", clicks);
    StoreSettings(*store, {{SectionOf(Setting::PlaySounds), NameOf(Setting::PlaySounds),
                            QStringLiteral("No")}});
    PlayClicks(window, clicks, streams.get(), false);
    StoreSettings(*store, {{SectionOf(Setting::PlaySounds), NameOf(Setting::PlaySounds),
                            QStringLiteral("Yes")}});
    std::printf("sounds on, %d clicks:\n", clicks);
    PlayClicks(window, clicks, streams.get(), true);
    // Quit as the program does: what waits is written, the writer ends.
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    app.exec();
    writer.finish();
    SetProgramDiskWriter(nullptr);
    return 0;
}
