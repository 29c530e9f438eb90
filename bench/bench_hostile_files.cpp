// What hostile files cost, against ordinary ones measured in the same run: a
// 2 GiB language pack and a 50 MiB settings file of junk are refused or set
// aside at once, and a caption of 100 000 characters does not slow a click.
// Run by hand; prints each figure, its baseline, the ratio and the bound.
#include "Counter.h"
#include "Error.h"
#include "ErrorBox.h"
#include "LanguagePack.h"
#include "SettingsStore.h"
#include "SettingsTable.h"
#include "Startup.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The median of five runs, in milliseconds.
double Median(const std::function<void()>& prepare, const std::function<void()>& run) {
    QList<double> times;
    for (int i = 0; i < 5; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        run();
        times.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[2];
}

bool Report(const char* what, double ms, double baselineMs, double boundMs) {
    const bool within = ms <= boundMs;
    std::printf("%-44s %9.2f ms  (ordinary %7.2f ms, x%.1f; bound %.0f ms) %s\n", what, ms,
                baselineMs, ms / std::max(baselineMs, 0.001), boundMs, within ? "ok" : "OVER");
    return within;
}

void Sparse(const QString& path, const QByteArray& start, qint64 size) {
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(start);
    file.resize(size);
}

void Ignore(const std::function<void()>& call) {
    try {
        call();
    } catch (const SumquillError&) {
    }
}

} // namespace

int main() {
    bool allWithin = true;
    TestEnvironment env;
    // The box that says where a settings file was moved needs no answer here.
    SetErrorBoxRecorderForTesting([](const QString&) {});
    const QString pack = env.path(QStringLiteral("pack.lng"));
    const QByteArray phrases = QByteArray("phrase\n").repeated(65);

    // The main window loads the pack as it opens: a refusal must be as quick as a read.
    LanguageLines lines;
    const double packBase = Median([&] { Sparse(pack, phrases, phrases.size()); },
                                   [&] { LoadLanguagePack(lines, pack); });
    const double hugePack = Median([&] { Sparse(pack, phrases, qint64(2) << 30); },
                                   [&] { Ignore([&] { LoadLanguagePack(lines, pack); }); });
    allWithin &= Report("2 GiB language pack refused", hugePack, packBase, 50);

    // Start-up on a settings file of 50 MiB of junk: set aside, then a first run.
    const QString ini = SettingsFilePath();
    const auto fresh = [&] {
        QDir(QFileInfo(ini).absolutePath()).removeRecursively();
        QDir().mkpath(QFileInfo(ini).absolutePath());
    };
    const double firstRun =
        Median(fresh, [&] { PrepareSettingsStore(env.programDirectory()); });
    const double junk = Median(
        [&] {
            fresh();
            Sparse(ini, "\x93\x01[Interface\n@Variant(", qint64(50) << 20);
        },
        [&] { PrepareSettingsStore(env.programDirectory()); });
    allWithin &= Report("start-up over a 50 MiB settings file", junk, firstRun, 500);

    // An answer click with a 100 000-character caption in the file.
    fresh();
    auto store = PrepareSettingsStore(env.programDirectory());
    const double click = Median([] {}, [&] { UpdateCounter(*store, Setting::CorrectCount); });
    WriteSetting(*store, QStringLiteral("Interface"), QStringLiteral("Caption"),
                 QString(100'000, QChar(u'\u4e2d')));
    const double longCaption =
        Median([] {}, [&] { UpdateCounter(*store, Setting::CorrectCount); });
    allWithin &= Report("answer click, 100 000-character caption", longCaption, click, 250);
    return allWithin ? 0 : 1;
}
