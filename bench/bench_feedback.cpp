// The main window as a child feels it: how long from a click on an answer to
// the feedback on screen, the counter's write to disk included, and how much
// of a core the window takes while it waits on the operation menu and on the
// level menu, where the drop-in timer goes on ticking.
//
//   bench_feedback [REST_SECONDS [CLICKS]]     (defaults: 10 s, 400 clicks)
//
// Runs on the X server named by DISPLAY, which includes sending the pixels to
// it, or offscreen without one.

#include "Counter.h"
#include "SettingsStore.h"
#include "SettingsTable.h"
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
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <vector>

namespace {

// Counts the paints of one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    int count() const { return count_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count_;
        return QObject::eventFilter(watched, event);
    }

private:
    int count_ = 0;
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

double Percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const auto index = std::min(values.size() - 1, size_t(share * double(values.size() - 1) + 0.5));
    return values[index];
}

// Clicks the answers of the question on screen, a right one and a wrong one in
// turn so that the feedback changes with every click, and returns the time in
// ms from each click until the feedback label has been painted.
std::vector<double> ClickToFeedback(TForm1& window, int clicks) {
    const PaintCounter paints(window.label(2));
    std::vector<double> times;
    times.reserve(size_t(clicks));
    int wrong = 0;
    for (int i = 0; i < clicks; ++i) {
        QPushButton* target = nullptr;
        std::vector<QPushButton*> wrongOnes;
        for (int n = 8; n <= 11; ++n) {
            QPushButton* answer = window.button(n);
            if (answer->text() == window.question().CorrectAnswer)
                target = answer;
            else
                wrongOnes.push_back(answer);
        }
        if (i % 2 == 1 || !target)
            target = wrongOnes[size_t(wrong++) % wrongOnes.size()];
        const int paintsBefore = paints.count();
        QElapsedTimer elapsed;
        elapsed.start();
        QTest::mouseClick(target, Qt::LeftButton);
        while (paints.count() == paintsBefore)
            QCoreApplication::processEvents();
        times.push_back(double(elapsed.nsecsElapsed()) / 1e6);
    }
    return times;
}

// The part of a click that goes to the lifetime counter: read, add one, and
// write the file through to the disk.
std::vector<double> CounterUpdates(SettingsStore& store, int updates) {
    std::vector<double> times;
    times.reserve(size_t(updates));
    for (int i = 0; i < updates; ++i) {
        QElapsedTimer elapsed;
        elapsed.start();
        UpdateCounter(store, Setting::CorrectCount);
        times.push_back(double(elapsed.nsecsElapsed()) / 1e6);
    }
    return times;
}

void ReportClicks(const char* what, const std::vector<double>& times) {
    std::printf("click to feedback painted, %s: median %.2f ms, 90th percentile %.2f ms, "
                "max %.2f ms over %zu clicks (aim: under 16.7 ms)\n",
                what, Percentile(times, 0.5), Percentile(times, 0.9),
                *std::max_element(times.begin(), times.end()), times.size());
}

int Fail(const char* what) {
    std::fprintf(stderr, "bench_feedback: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int restSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int clicks = argc > 2 ? std::max(2, std::atoi(argv[2])) : 400;

    // A returning user's settings, in a folder of the benchmark's own on disk,
    // so that each counter write pays for reaching the disk as it does at home.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    const auto store = PrepareSettingsStore(QStringLiteral(SUMQUILL_BIN_DIR));
    if (!store)
        return Fail("cannot prepare the settings");
    InstallFontSubstitutions();

    TForm1 window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return Fail("the window did not show");
    if (!RunUntil([&] { return !window.timer(1)->isActive(); }))
        return Fail("the intro did not end");
    std::printf(
        "CPU at rest on the operation menu: %.3f %% of a core over %d s (aim: under 1 %%)\n",
        CpuAtRest(restSeconds), restSeconds);

    QTest::mouseClick(window.button(1), Qt::LeftButton);
    if (!RunUntil([&] { return window.button(7)->isVisible() && window.button(7)->y() == 110; }))
        return Fail("the level menu did not drop in");
    if (!window.timer(3)->isActive())
        return Fail("the drop-in timer is not ticking on the level menu");
    std::printf("CPU at rest on the level menu, drop-in timer ticking: %.3f %% of a core over %d s "
                "(aim: under 1 %%)\n",
                CpuAtRest(restSeconds), restSeconds);

    QTest::mouseClick(window.button(5), Qt::LeftButton);
    if (!window.button(8)->isVisible())
        return Fail("no question after the level click");
    WriteSetting(*store, InterfaceSection, QStringLiteral("Play Sounds"), QStringLiteral("No"));
    ReportClicks("sounds off", ClickToFeedback(window, clicks));
    WriteSetting(*store, InterfaceSection, QStringLiteral("Play Sounds"), QStringLiteral("Yes"));
    ReportClicks("sounds on", ClickToFeedback(window, clicks));
    const std::vector<double> updates = CounterUpdates(*store, clicks);
    std::printf("of which the counter update alone: median %.2f ms, 90th percentile %.2f ms\n",
                Percentile(updates, 0.5), Percentile(updates, 0.9));
    return 0;
}
