// The progress window after a simulated month of two children, grabbed
// offscreen for each child as a PNG under /tmp, to be looked at. Run by hand:
//   bench_progress_screenshots [PACK.lng]
// The history is written through SqliteHistory in a temporary folder.

#include "DialogLanguage.h"
#include "LanguagePack.h"
#include "ProgressWindow.h"
#include "SqliteHistory.h"

#include <QApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

namespace {

struct Plan {
    QString name;
    double playsOnDay; // chance of playing on a day
    // What the child plays in the first and the second half of the month.
    std::pair<int, int> early, late, also;
    double rightAtFirst; // chance of a question right at the first try
};

// A question from a small set of facts, so that facts come back and can be learned.
QString Question(QRandomGenerator& random, int operation, int level) {
    int left = level == 1 ? int(random.bounded(2, 7)) : int(random.bounded(10, 15));
    int right = int(random.bounded(2, 6));
    if (operation == 2 && left <= right)
        std::swap(left, right), ++left;
    if (operation == 4)
        left *= right;
    const char* signs = "+-x:";
    return QStringLiteral("%1 %2 %3 = ?").arg(left).arg(QChar(signs[operation - 1])).arg(right);
}

void PlayMonth(SqliteHistory& history, qint64 child, const Plan& plan, QDate today,
               QRandomGenerator& random) {
    static int sets = 0;
    for (int back = 29; back >= 0; --back) {
        if (random.generateDouble() > plan.playsOnDay)
            continue;
        const int setsToday = int(random.bounded(1, 4));
        for (int s = 0; s < setsToday; ++s) {
            const auto [operation, level] = s == 2       ? plan.also
                                            : back >= 15 ? plan.early
                                                         : plan.late;
            const QString token = QStringLiteral("shot-%1").arg(++sets);
            const QDateTime started(today.addDays(-back), QTime(16, 10 * s + 5));
            // Now and then a set is left by Back after a few questions.
            const bool leftByBack = random.bounded(8) == 0;
            const int questions = leftByBack ? 3 : 10;
            // A new level is harder at first.
            const double right = plan.rightAtFirst - (back < 15 && back > 10 ? 0.15 : 0.0);
            QDateTime shown = started;
            for (int n = 1; n <= questions; ++n) {
                SolvedQuestion q;
                q.setToken = token;
                q.setStarted = started;
                q.operation = operation;
                q.level = level;
                q.number = n;
                q.shown = shown;
                q.question = Question(random, operation, level);
                q.answer = QStringLiteral("0");
                q.firstTryRight = random.generateDouble() < right;
                q.wrongClicks = q.firstTryRight ? 0 : 1;
                q.seconds = 4 + random.bounded(12);
                q.childId = child;
                history.recordQuestion(q);
                shown = shown.addSecs(qint64(q.seconds) + 2);
            }
            history.endSet(token, shown, leftByBack ? SetEnd::LeftByBack : SetEnd::Finished);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString pack = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QStringLiteral(SUMQUILL_DATA_DIR "/english.lng");
    LanguageLines lines;
    LoadLanguagePack(lines, pack);
    // Dates in the pack's language, as the program notes it.
    NoteDialogLanguage(pack);
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    SqliteHistory history(folder.filePath(QStringLiteral("history.sqlite")));
    const QDate today = QDate::currentDate();
    QRandomGenerator random(20261215);
    const QList<Plan> plans{
        {QStringLiteral("Mia"), 0.7, {1, 1}, {1, 2}, {3, 1}, 0.85},
        {QStringLiteral("Jonas"), 0.4, {2, 1}, {2, 2}, {3, 2}, 0.7},
    };
    QList<qint64> ids;
    for (const Plan& plan : plans) {
        ids << history.addChild(plan.name);
        PlayMonth(history, ids.last(), plan, today, random);
    }
    for (int i = 0; i < plans.size(); ++i) {
        ProgressSetup setup;
        setup.children = &history;
        setup.firstChild = ids[i];
        setup.practise = [](qint64, int) {};
        ProgressWindow window(nullptr, history, lines, today, setup);
        window.waitUntilIdle();
        window.show();
        QApplication::processEvents();
        const QString file = QStringLiteral("/tmp/sumquill-progress-%1-%2.png")
                                 .arg(plans[i].name, QFileInfo(pack).baseName());
        if (!window.grab().save(file))
            return 1;
        std::printf("%s\n", qPrintable(file));
    }
    return 0;
}
