// The school's server with a class of 30 pupils and a school year of answers
// each, on a PostgreSQL of its own in a temporary folder: how long the
// teacher's class view takes to read, and what one answer costs a pupil's
// machine to send. Run by hand: build/bench/bench_school [pupils] [days]

#include "PostgresServer.h"
#include "SchoolServer.h"
#include "SqliteHistory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUuid>
#include <algorithm>
#include <cstdio>

namespace {

double Median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int pupils = argc > 1 ? std::atoi(argv[1]) : 30;
    // A school year: about 190 school days, two sets of ten a day.
    const int days = argc > 2 ? std::atoi(argv[2]) : 190;
    PostgresServer server;
    QString why;
    if (!server.start(&why) ||
        !server.admin(QStringLiteral("school"),
                      {QStringLiteral("-f"), QStringLiteral(SUMQUILL_SCHOOL_SQL)}, &why)) {
        std::fprintf(stderr, "cannot start PostgreSQL: %s\n", qPrintable(why));
        return 1;
    }
    // The year's answers are made on the server itself, as the pupils'
    // machines would have sent them.
    const QString fill = QStringLiteral(
        "CREATE ROLE teacher LOGIN IN ROLE sumquill_teacher;"
        "INSERT INTO sumquill.class_teachers VALUES ('4c', 'teacher');"
        "DO $$ BEGIN FOR p IN 1..%1 LOOP "
        "EXECUTE format('CREATE ROLE pupil%s LOGIN IN ROLE sumquill_pupil', p); "
        "INSERT INTO sumquill.class_members VALUES ('4c', 'pupil' || p); END LOOP; END $$;"
        "INSERT INTO sumquill.answers SELECT 'set-' || p || '-' || d || '-' || s, n, "
        "'pupil' || p, 'pc-' || (p % 12), now() - make_interval(days => d), "
        "now() - make_interval(days => d) + make_interval(secs => n * 6), "
        "1 + (p + d + s) % 4, 1 + (d / 70), a || ' x ' || b || ' = ?', (a * b)::text, "
        "random() < 0.8, (random() < 0.2)::int, 2 + random() * 5 "
        "FROM generate_series(1, %1) p, generate_series(1, %2) d, generate_series(1, 2) s, "
        "generate_series(1, 10) n, LATERAL (SELECT 1 + (p * n + d) % 10 AS a, "
        "1 + (n * 7 + s) % 10 AS b) f;"
        "ANALYZE sumquill.answers;");
    QElapsedTimer filling;
    filling.start();
    if (!server.admin(QStringLiteral("school"),
                      {QStringLiteral("-c"), fill.arg(pupils).arg(days)}, &why)) {
        std::fprintf(stderr, "cannot fill the server: %s\n", qPrintable(why));
        return 1;
    }
    std::printf("class of %d pupils, %d days of 20 answers each: %d answers (made in %.1f s)\n",
                pupils, days, pupils * days * 20, filling.elapsed() / 1000.0);

    // The class view reads what the window shows: the pupils' figures, the
    // most missed facts, and each pupil's days for the chart.
    QList<double> opens;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer open;
        open.start();
        SchoolClass teacher(server.login(QStringLiteral("teacher")));
        teacher.isTeacher();
        const double connected = open.nsecsElapsed() / 1e6;
        teacher.pupils();
        const double pupilsRead = open.nsecsElapsed() / 1e6;
        teacher.mostMissed(10);
        const double missedRead = open.nsecsElapsed() / 1e6;
        teacher.lastDays(QDate::currentDate(), 30);
        opens.append(open.nsecsElapsed() / 1e6);
        if (run == 0)
            std::printf("  first run: connected %.1f ms, pupils %.1f ms, most missed %.1f ms, "
                        "days %.1f ms\n",
                        connected, pupilsRead - connected, missedRead - pupilsRead,
                        opens.last() - missedRead);
    }
    std::printf("teacher's class view read: median %.1f ms, max %.1f ms (7 runs, a new "
                "connection each)\n",
                Median(opens), *std::max_element(opens.begin(), opens.end()));

    // A pupil's machine: each solved question written locally, then sent.
    QTemporaryDir home;
    const QString path = home.filePath(QStringLiteral("history.sqlite"));
    SqliteHistory history(path);
    SchoolOutbox outbox(path, server.login(QStringLiteral("pupil1")), QStringLiteral("pc-1"));
    QList<double> sends;
    const QString set = QUuid::createUuid().toString(QUuid::WithoutBraces);
    for (int n = 1; n <= 100; ++n) {
        SolvedQuestion q;
        q.setToken = set;
        q.setStarted = QDateTime::currentDateTime();
        q.operation = 3;
        q.level = 2;
        q.number = n;
        q.shown = QDateTime::currentDateTime();
        q.question = QStringLiteral("6 x 7 = ?");
        q.answer = QStringLiteral("42");
        q.firstTryRight = true;
        history.recordQuestion(q);
        QElapsedTimer send;
        send.start();
        outbox.sendWaiting();
        sends.append(send.nsecsElapsed() / 1e6);
    }
    std::printf("a pupil's cost per answer sent (on the sending thread, never the window's): "
                "median %.2f ms, max %.2f ms (100 answers)\n",
                Median(sends), *std::max_element(sends.begin(), sends.end()));
    return 0;
}
