#include "SqliteHistory.h"

#include "Error.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <QVariant>
#include <functional>

namespace {

// SQLite's primary result codes that say the file itself cannot be used.
constexpr int SqliteBusy = 5;
constexpr int SqliteReadOnly = 8;
constexpr int SqliteCorrupt = 11;
constexpr int SqliteCantOpen = 14;
constexpr int SqliteNotADatabase = 26;

const QString DayFormat = QStringLiteral("yyyy-MM-dd");

const char* const OperationNames[] = {"addition", "subtraction", "multiplication", "division"};

const char* const Schema[] = {
    "CREATE TABLE sets ("
    " id INTEGER PRIMARY KEY,"
    " token TEXT NOT NULL UNIQUE,"
    " started TEXT NOT NULL,"
    " started_day TEXT NOT NULL,"
    " operation INTEGER NOT NULL,"
    " level INTEGER NOT NULL,"
    " ended TEXT,"
    " outcome TEXT,"
    " answered INTEGER NOT NULL DEFAULT 0,"
    " first_try_right INTEGER NOT NULL DEFAULT 0,"
    " wrong_clicks INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE questions ("
    " id INTEGER PRIMARY KEY,"
    " set_id INTEGER NOT NULL REFERENCES sets(id) ON DELETE CASCADE,"
    " number INTEGER NOT NULL,"
    " shown TEXT NOT NULL,"
    " shown_day TEXT NOT NULL,"
    " operation INTEGER NOT NULL,"
    " level INTEGER NOT NULL,"
    " question TEXT NOT NULL,"
    " answer TEXT NOT NULL,"
    " first_try_right INTEGER NOT NULL,"
    " wrong_clicks INTEGER NOT NULL,"
    " seconds REAL NOT NULL)",
    "CREATE INDEX questions_by_day ON questions(shown_day)",
    "CREATE INDEX questions_by_set ON questions(set_id)",
    "CREATE INDEX sets_by_day ON sets(started_day)",
};

QString DayText(QDate day) {
    return day.toString(DayFormat);
}

QString OperationName(int operation) {
    return operation >= 1 && operation <= 4 ? QString::fromLatin1(OperationNames[operation - 1])
                                            : QString::number(operation);
}

QString OutcomeText(const QVariant& outcome) {
    if (outcome.isNull())
        return QString();
    return outcome.toString() == u"back" ? QStringLiteral("left by Back")
                                         : QStringLiteral("finished");
}

// RFC 4180: a field with a comma, a quote or a line break is quoted, its
// quotes doubled. A field that a spreadsheet would take for a formula gets a
// leading apostrophe, which spreadsheets show as text; the program never
// writes such a field itself, so only a hand-edited history meets this.
QByteArray CsvField(const QString& text) {
    QString field = text;
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!field.isEmpty() && formulaStarts.contains(field.front()))
        field.prepend(u'\'');
    const bool quote = field.contains(u',') || field.contains(u'"') || field.contains(u'\n') ||
                       field.contains(u'\r');
    if (quote)
        field = u'"' + field.replace(u'"', QStringLiteral("\"\"")) + u'"';
    return field.toUtf8();
}

QByteArray CsvRow(const QStringList& fields) {
    QByteArray row;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            row += ',';
        row += CsvField(fields[i]);
    }
    return row + "\r\n";
}

} // namespace

QString HistoryTimeText(const QDateTime& time) {
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QChar(u'0'))
               .arg(minutes % 60, 2, 10, QChar(u'0'));
}

namespace {

// An error of SQLite with its primary result code.
struct Failure {
    Failure(int code, QString reason) : code(code), reason(std::move(reason)) {}

    bool fileUnusable() const {
        return code == SqliteReadOnly || code == SqliteCorrupt || code == SqliteCantOpen ||
               code == SqliteNotADatabase;
    }

    int code;
    QString reason;
};

constexpr int NewerSchema = -2;

[[noreturn]] void ThrowSqlError(const QSqlError& error, const QString& fallback) {
    bool known = false;
    const int code = error.nativeErrorCode().toInt(&known) & 0xff;
    QString reason = error.driverText();
    if (!error.databaseText().isEmpty())
        reason = error.databaseText();
    throw Failure(known ? code : -1, reason.isEmpty() ? fallback : reason);
}
} // namespace

SqliteHistory::SqliteHistory(QString path, int busyTimeoutMs)
    : Path(std::move(path)),
      Connection(QStringLiteral("history-") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      BusyTimeoutMs(busyTimeoutMs) {}

SqliteHistory::~SqliteHistory() {
    close();
}

void SqliteHistory::close() {
    if (QSqlDatabase::contains(Connection)) {
        QSqlDatabase::database(Connection, false).close();
        QSqlDatabase::removeDatabase(Connection);
    }
    Open = false;
}

void SqliteHistory::open() {
    if (Open)
        return;
    const QFileInfo file(Path);
    // A pipe or a device under the history's name would hang or harm the reads.
    if (file.exists() && !file.isFile())
        throw Failure(SqliteCantOpen, QStringLiteral("it is not a plain file"));
    QDir().mkpath(file.absolutePath());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Connection);
        db.setDatabaseName(Path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
        if (!db.open()) {
            const QSqlError error = db.lastError();
            db = QSqlDatabase();
            close();
            ThrowSqlError(error, QStringLiteral("it cannot be opened"));
        }
    }
    Open = true;
    // The busy timeout covers reads and writes, but not every step of a first
    // open: while another copy turns a new file to WAL, this one can be told
    // "locked" at once. That moment passes, so it is tried again, within the
    // same timeout.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            prepareFile();
            return;
        } catch (const Failure& failure) {
            if (failure.code != SqliteBusy || waited.hasExpired(BusyTimeoutMs)) {
                close();
                throw;
            }
        }
        QThread::msleep(10);
    }
}

void SqliteHistory::prepareFile() {
    run(QStringLiteral("PRAGMA journal_mode=WAL"));
    // Every commit reaches the disk before the next question: a kill or a
    // power cut after a solved question keeps it.
    run(QStringLiteral("PRAGMA synchronous=FULL"));
    run(QStringLiteral("PRAGMA foreign_keys=ON"));
    const int version = run(QStringLiteral("PRAGMA user_version")).value(0).toInt();
    if (version == 0)
        createSchema();
    else if (version > SchemaVersion)
        throw Failure(NewerSchema, QStringLiteral("it was written by a newer Sumquill"));
}

void SqliteHistory::createSchema() {
    transaction([this] {
        // Another copy may have made it between our look and our lock.
        if (run(QStringLiteral("PRAGMA user_version")).value(0).toInt() != 0)
            return;
        for (const char* statement : Schema)
            run(QString::fromLatin1(statement));
        run(QStringLiteral("PRAGMA user_version=%1").arg(SchemaVersion));
    });
}

QSqlQuery SqliteHistory::run(const QString& sql, const QVariantList& values) {
    QSqlQuery query(QSqlDatabase::database(Connection, false));
    if (!query.prepare(sql))
        ThrowSqlError(query.lastError(), QStringLiteral("a statement failed"));
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        ThrowSqlError(query.lastError(), QStringLiteral("a statement failed"));
    // A pragma or a query answers on its first row.
    query.next();
    return query;
}

void SqliteHistory::transaction(const std::function<void()>& work) {
    // IMMEDIATE takes the write lock at once, so two copies wait for each
    // other under the busy timeout instead of failing on a lock upgrade.
    run(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        work();
        run(QStringLiteral("COMMIT"));
    } catch (...) {
        QSqlQuery(QSqlDatabase::database(Connection, false)).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

QString SqliteHistory::moveAside() {
    close();
    const QFileInfo file(Path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside;
    for (int n = 1;; ++n) {
        aside = file.absolutePath() + u'/' + file.completeBaseName() + QStringLiteral("-bad-") +
                stamp + (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + u'.' + file.suffix();
        if (!QFileInfo::exists(aside))
            break;
    }
    if (!QFile::rename(Path, aside))
        return QString();
    // Its journal goes with it, under the names SQLite looks for beside it.
    for (const char* part : {"-wal", "-shm"})
        if (QFileInfo::exists(Path + QLatin1String(part)))
            QFile::rename(Path + QLatin1String(part), aside + QLatin1String(part));
    return aside;
}

// Runs `work` on the open file. A file that cannot be used is moved aside and
// `work` runs once more on a fresh one; the user is told either way.
template <typename Work> auto SqliteHistory::guarded(Work work) {
    try {
        open();
        return work();
    } catch (const Failure& failure) {
        if (!failure.fileUnusable()) {
            // What becomes of the answer is the caller's to say.
            throw SumquillError(QStringLiteral("The history file \"%1\" cannot be written: %2")
                                    .arg(QDir::toNativeSeparators(Path), failure.reason));
        }
        const QString aside = moveAside();
        if (aside.isEmpty()) {
            throw SumquillError(
                QStringLiteral("The history file \"%1\" cannot be used (%2) and cannot be "
                               "moved aside")
                    .arg(QDir::toNativeSeparators(Path), failure.reason));
        }
        QString outcome;
        bool written = false;
        try {
            open();
            work();
            written = true;
            outcome = QStringLiteral("a new history has been started");
        } catch (const Failure& again) {
            close();
            outcome = QStringLiteral("a new one cannot be started either (%1)").arg(again.reason);
        }
        const QString message = QStringLiteral("The history file \"%1\" cannot be used (%2). It "
                                               "has been moved aside as \"%3\", and %4")
                                    .arg(QDir::toNativeSeparators(Path), failure.reason,
                                         QDir::toNativeSeparators(aside), outcome);
        if (written)
            throw HistoryNotice(message);
        throw SumquillError(message);
    }
}

void SqliteHistory::recordQuestion(const SolvedQuestion& q) {
    guarded([&] {
        transaction([&] {
            run(QStringLiteral("INSERT OR IGNORE INTO sets (token, started, started_day, "
                               "operation, level) VALUES (?, ?, ?, ?, ?)"),
                {q.setToken, HistoryTimeText(q.setStarted), DayText(q.setStarted.date()),
                 q.operation, q.level});
            run(QStringLiteral(
                    "INSERT INTO questions (set_id, number, shown, shown_day, operation, level, "
                    "question, answer, first_try_right, wrong_clicks, seconds) VALUES "
                    "((SELECT id FROM sets WHERE token = ?), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {q.setToken, q.number, HistoryTimeText(q.shown), DayText(q.shown.date()),
                 q.operation, q.level, q.question, q.answer, int(q.firstTryRight), q.wrongClicks,
                 q.seconds});
            run(QStringLiteral(
                    "UPDATE sets SET answered = answered + 1, first_try_right = "
                    "first_try_right + ?, wrong_clicks = wrong_clicks + ? WHERE token = ?"),
                {int(q.firstTryRight), q.wrongClicks, q.setToken});
        });
    });
}

void SqliteHistory::endSet(const QString& setToken, const QDateTime& ended, SetEnd how) {
    guarded([&] {
        transaction([&] {
            run(QStringLiteral("UPDATE sets SET ended = ?, outcome = ? WHERE token = ?"),
                {HistoryTimeText(ended),
                 how == SetEnd::Finished ? QStringLiteral("finished") : QStringLiteral("back"),
                 setToken});
        });
    });
}

QList<ProgressRow> SqliteHistory::progress(QDate today) {
    return guarded([&] {
        const QVariantList week{DayText(today.addDays(-6)), DayText(today)};
        const QVariantList twoWeeks = week + week;
        QList<ProgressRow> rows;
        QSqlQuery questions = run(
            QStringLiteral("SELECT operation, level, COUNT(*), SUM(first_try_right), "
                           "SUM(shown_day BETWEEN ? AND ?), "
                           "SUM(first_try_right AND shown_day BETWEEN ? AND ?) "
                           "FROM questions GROUP BY operation, level ORDER BY operation, level"),
            twoWeeks);
        for (bool more = questions.isValid(); more; more = questions.next()) {
            ProgressRow row;
            row.operation = questions.value(0).toInt();
            row.level = questions.value(1).toInt();
            row.allTime.questions = questions.value(2).toInt();
            row.allTime.firstTryRight = questions.value(3).toInt();
            row.lastWeek.questions = questions.value(4).toInt();
            row.lastWeek.firstTryRight = questions.value(5).toInt();
            rows.append(row);
        }
        QSqlQuery sets = run(QStringLiteral("SELECT operation, level, COUNT(*), "
                                            "SUM(started_day BETWEEN ? AND ?) "
                                            "FROM sets GROUP BY operation, level"),
                             week);
        for (bool more = sets.isValid(); more; more = sets.next())
            for (ProgressRow& row : rows)
                if (row.operation == sets.value(0).toInt() && row.level == sets.value(1).toInt()) {
                    row.allTime.sets = sets.value(2).toInt();
                    row.lastWeek.sets = sets.value(3).toInt();
                }
        return rows;
    });
}

QList<DayFigures> SqliteHistory::lastDays(QDate today, int days) {
    return guarded([&] {
        QList<DayFigures> figures;
        QSqlQuery query =
            run(QStringLiteral("SELECT operation, shown_day, COUNT(*), SUM(first_try_right) "
                               "FROM questions WHERE shown_day BETWEEN ? AND ? "
                               "GROUP BY operation, shown_day ORDER BY operation, shown_day"),
                {DayText(today.addDays(1 - days)), DayText(today)});
        for (bool more = query.isValid(); more; more = query.next())
            figures.append({query.value(0).toInt(),
                            QDate::fromString(query.value(1).toString(), DayFormat),
                            query.value(2).toInt(), query.value(3).toInt()});
        return figures;
    });
}

QList<MissedFact> SqliteHistory::mostMissed(int count) {
    return guarded([&] {
        QList<MissedFact> facts;
        QSqlQuery query = run(QStringLiteral("SELECT question, COUNT(*) FROM questions "
                                             "WHERE first_try_right = 0 GROUP BY question "
                                             "ORDER BY COUNT(*) DESC, MAX(shown) DESC, question "
                                             "LIMIT ?"),
                              {count});
        for (bool more = query.isValid(); more; more = query.next())
            facts.append({query.value(0).toString(), query.value(1).toInt()});
        return facts;
    });
}

bool SqliteHistory::isEmpty() {
    return guarded([&] {
        return !run(QStringLiteral("SELECT EXISTS (SELECT 1 FROM questions)")).value(0).toBool();
    });
}

QByteArray SqliteHistory::exportCsv() {
    return guarded([&] {
        QByteArray csv = CsvRow(
            {QStringLiteral("set"), QStringLiteral("set started"), QStringLiteral("set ended"),
             QStringLiteral("set end"), QStringLiteral("set questions answered"),
             QStringLiteral("set right at first try"), QStringLiteral("set wrong clicks"),
             QStringLiteral("operation"), QStringLiteral("level"),
             QStringLiteral("question number"), QStringLiteral("shown"), QStringLiteral("question"),
             QStringLiteral("right answer"), QStringLiteral("right at first try"),
             QStringLiteral("wrong clicks"), QStringLiteral("seconds")});
        QSqlQuery query = run(QStringLiteral(
            "SELECT s.id, s.started, s.ended, s.outcome, s.answered, s.first_try_right, "
            "s.wrong_clicks, q.operation, q.level, q.number, q.shown, q.question, q.answer, "
            "q.first_try_right, q.wrong_clicks, q.seconds "
            "FROM questions q JOIN sets s ON s.id = q.set_id ORDER BY s.id, q.number, q.id"));
        for (bool more = query.isValid(); more; more = query.next()) {
            csv += CsvRow(
                {query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                 OutcomeText(query.value(3)), query.value(4).toString(), query.value(5).toString(),
                 query.value(6).toString(), OperationName(query.value(7).toInt()),
                 query.value(8).toString(), query.value(9).toString(), query.value(10).toString(),
                 query.value(11).toString(), query.value(12).toString(),
                 query.value(13).toBool() ? QStringLiteral("yes") : QStringLiteral("no"),
                 query.value(14).toString(), QString::number(query.value(15).toDouble(), 'f', 1)});
        }
        return csv;
    });
}

void SqliteHistory::clear() {
    guarded([&] {
        transaction([&] {
            run(QStringLiteral("DELETE FROM questions"));
            run(QStringLiteral("DELETE FROM sets"));
        });
        // The cleared answers leave the file too, not only the tables.
        run(QStringLiteral("VACUUM"));
        run(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    });
}
