/*
 * Copies answered questions from the local SQLite history to a PostgreSQL school server, and reads
 * class figures back for teachers. SchoolServerFromSystem builds the connection string from a
 * settings file outside the user's home. SchoolOutbox holds a local connection and a server
 * connection, and SchoolClass holds one server connection; each opens on first use and is removed
 * in its destructor. Answers already sent are recorded in the history's school_sent table by set
 * token and question number, so sending again skips them. Every failure is thrown as a
 * SumquillError that carries the database's own text.
 */
#include "SchoolServer.h"

#include "Error.h"
#include "Product.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTimeZone>
#include <QUuid>
#include <QVariant>
#include <algorithm>

namespace {

// Sent in batches, each one transaction on the server and then one locally.
constexpr int BatchSize = 500;
// A server that does not answer is given up for now after this long; the
// answers wait for the next try.
constexpr int ConnectTimeoutSeconds = 5;

// Qt keeps connections in one registry for the whole process. The UUID gives each object its own
// name, so two objects never use or remove each other's connection.
QString UniqueConnectionName(const char* what) {
    return QString::fromLatin1(what) + u'-' + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Opens nothing itself, and the contains check turns a second call into a no-op. That lets
// destructors and closeServer call it whether or not the connection was ever made.
void RemoveConnection(const QString& name) {
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
}

// Uses the server's own text, or the driver's text when that is empty, and builds the message as
// "what: reason".
[[noreturn]] void Fail(const QString& what, const QSqlError& error) {
    QString reason = error.databaseText().trimmed();
    if (reason.isEmpty())
        reason = error.driverText().trimmed();
    throw SumquillError(QStringLiteral("%1: %2").arg(what, reason));
}

// Binds `values` in order to the positional ? marks. The query comes back still holding its result
// set, which callers read forward once.
QSqlQuery Run(const QString& connection, const QString& sql, const QVariantList& values,
              const QString& what) {
    QSqlQuery query(QSqlDatabase::database(connection, false));
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        Fail(what, query.lastError());
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        Fail(what, query.lastError());
    return query;
}

QString ServerProblem() {
    return QStringLiteral("The school's server cannot be reached");
}

// Registers the connection under `connection`, opens it and checks the schema version. Before each
// failure it drops its own QSqlQuery and QSqlDatabase handles, so that removeDatabase finds the
// connection no longer in use.
QSqlDatabase OpenServer(const QString& connection, const SchoolServerConfig& server) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
    // Invalid when the QPSQL driver plugin cannot be loaded; the name is removed so a later try
    // registers it afresh.
    if (!db.isValid()) {
        QSqlDatabase::removeDatabase(connection);
        throw SumquillError(
            QStringLiteral("The school's server cannot be used: the PostgreSQL driver of Qt "
                           "(package libqt6sql6-psql) is not installed"));
    }
    // Qt hands these to libpq with its own; ';' separates them for Qt.
    db.setConnectOptions(server.options.simplified().replace(u' ', u';') +
                         QStringLiteral(";connect_timeout=%1").arg(ConnectTimeoutSeconds) +
                         QStringLiteral(";application_name=" SUMQUILL_PRODUCT_NAME));
    if (!db.open()) {
        const QSqlError error = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection);
        Fail(ServerProblem(), error);
    }
    // A missing table makes exec fail. An empty table gives one NULL row, which reads as version 0
    // and is then reported as a mismatch.
    QSqlQuery version(db);
    if (!version.exec(QStringLiteral("SELECT max(version) FROM sumquill.schema_version")) ||
        !version.next()) {
        const QSqlError error = version.lastError();
        version = QSqlQuery();
        db = QSqlDatabase();
        RemoveConnection(connection);
        Fail(QStringLiteral("The school's server has no Sumquill tables (run "
                            "sumquill-school.sql there)"),
             error);
    }
    // The version must match exactly; neither an older nor a newer schema is accepted.
    const int found = version.value(0).toInt();
    if (found != SchoolSchemaVersion) {
        version = QSqlQuery();
        db = QSqlDatabase();
        RemoveConnection(connection);
        throw SumquillError(QStringLiteral("The school's server has Sumquill tables of version "
                                           "%1; this program knows version %2")
                                .arg(found)
                                .arg(SchoolSchemaVersion));
    }
    // Callers ignore the returned handle: the connection stays registered under its name, and
    // openServer and open test exactly that.
    return db;
}

} // namespace

// Walks the files in locateAll's order and uses the first one outside the user's config folder
// that has a Service or a Connection. With Service "school" and Connection "host=x", the result is
// "service=school host=x". With no such file, the config is empty and `problem` is not touched.
SchoolServerConfig SchoolServerFromSystem(QString* problem) {
    const QString file = QStringLiteral(SUMQUILL_SETTINGS_FILE);
    const QStringList found = QStandardPaths::locateAll(QStandardPaths::GenericConfigLocation, file);
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    for (const QString& path : found) {
        // The user's own file is no place for the school's server.
        if (QFileInfo(path).absolutePath().startsWith(home + u'/') ||
            QFileInfo(path).absolutePath() == home)
            continue;
        QSettings system(path, QSettings::IniFormat);
        const QString service = system.value(QStringLiteral("School/Service")).toString().trimmed();
        QString connection = system.value(QStringLiteral("School/Connection")).toString().trimmed();
        if (service.isEmpty() && connection.isEmpty())
            continue;
        // Matches "password" at the start or after a blank, in any case, with optional blanks
        // before '=': "PASSWORD =x" is caught, "nopassword=x" is not.
        static const QRegularExpression password(QStringLiteral("(^|\\s)password\\s*="),
                                                 QRegularExpression::CaseInsensitiveOption);
        if (connection.contains(password)) {
            if (problem)
                *problem = QStringLiteral("The school's server in \"%1\" is not used: its "
                                          "connection holds a password, which every pupil "
                                          "could read there")
                               .arg(QDir::toNativeSeparators(path));
            // Stops at this file: a later file is not tried once one carrying a password has been
            // refused.
            return {};
        }
        if (!service.isEmpty())
            connection = QStringLiteral("service=") + service + u' ' + connection;
        // Trimmed because a Service without a Connection leaves a trailing blank.
        return {connection.trimmed()};
    }
    return {};
}

// Only the two connection names are fixed here; nothing is opened until first use.
SchoolOutbox::SchoolOutbox(QString historyPath, SchoolServerConfig server, QString machine)
    : HistoryPath(std::move(historyPath)), Server(std::move(server)), Machine(std::move(machine)),
      LocalConnection(UniqueConnectionName("school-local")),
      ServerConnection(UniqueConnectionName("school-server")) {}

SchoolOutbox::~SchoolOutbox() {
    RemoveConnection(LocalConnection);
    closeServer();
}

// Returns at once when already registered. Otherwise it opens the history file with a 10-second
// busy wait, so it can wait out another writer, and creates school_sent. That table's primary key
// keeps each (token, number) once, which the INSERT OR IGNORE in sendWaiting relies on.
void SchoolOutbox::openLocal() {
    if (QSqlDatabase::contains(LocalConnection))
        return;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), LocalConnection);
    db.setDatabaseName(HistoryPath);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open()) {
        const QSqlError error = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(LocalConnection);
        Fail(QStringLiteral("The history file \"%1\" cannot be read")
                 .arg(QDir::toNativeSeparators(HistoryPath)),
             error);
    }
    Run(LocalConnection,
        QStringLiteral("CREATE TABLE IF NOT EXISTS school_sent (token TEXT NOT NULL, "
                       "number INTEGER NOT NULL, PRIMARY KEY (token, number))"),
        {}, QStringLiteral("The history file cannot be written"));
}

// After closeServer has removed a broken connection, the next call connects afresh.
void SchoolOutbox::openServer() {
    if (!QSqlDatabase::contains(ServerConnection))
        OpenServer(ServerConnection, Server);
}

void SchoolOutbox::closeServer() {
    RemoveConnection(ServerConnection);
}

namespace {
// Selects unsent questions with ids above a starting mark, in id order. %1 is filled with
// BatchSize, so one batch is at most 500 rows.
const QString WaitingSql = QStringLiteral(
    "SELECT s.token, q.number, s.started, q.shown, q.operation, q.level, q.question, q.answer, "
    "q.first_try_right, q.wrong_clicks, q.seconds FROM questions q "
    "JOIN sets s ON s.id = q.set_id "
    "WHERE q.id > ? AND NOT EXISTS (SELECT 1 FROM school_sent x WHERE x.token = s.token "
    "AND x.number = q.number) ORDER BY q.id LIMIT %1");
}

// Counts every unsent question, whatever CheckedUpTo is. The existence check keeps SQLite from
// creating an empty history file just to count nothing.
int SchoolOutbox::waiting() {
    if (!QFileInfo::exists(HistoryPath))
        return 0;
    openLocal();
    QSqlQuery count = Run(LocalConnection,
                          QStringLiteral("SELECT COUNT(*) FROM questions q JOIN sets s ON "
                                         "s.id = q.set_id WHERE NOT EXISTS (SELECT 1 FROM "
                                         "school_sent x WHERE x.token = s.token AND "
                                         "x.number = q.number)"),
                          {}, QStringLiteral("The history file cannot be read"));
    return count.next() ? count.value(0).toInt() : 0;
}

// Sends batch after batch until none is left, and returns how many rows went. Each batch is
// committed on the server first and only then marked in school_sent. When the local marking fails
// after the server's commit, those rows come up again on the next call, and ON CONFLICT DO NOTHING
// lets the server skip them.
int SchoolOutbox::sendWaiting() {
    // No history yet: nothing has been answered on this machine.
    if (!QFileInfo::exists(HistoryPath))
        return 0;
    openLocal();
    // Everything up to the newest question now is looked at; a history that
    // was cleared or started afresh numbers its questions from 1 again.
    QSqlQuery newest = Run(LocalConnection, QStringLiteral("SELECT MAX(id) FROM questions"), {},
                           QStringLiteral("The history file cannot be read"));
    // An empty questions table gives a NULL maximum, which reads as 0.
    const qint64 newestId = newest.next() ? newest.value(0).toLongLong() : 0;
    // Releases the finished query before the loop runs its own statements on the same connection.
    newest = QSqlQuery();
    // With CheckedUpTo 1200 and a cleared history whose newest id is now 30, the mark drops to 0
    // so that ids 1 to 30 are examined.
    if (newestId < CheckedUpTo)
        CheckedUpTo = 0;
    int sent = 0;
    for (;;) {
        struct Key {
            QString token;
            int number;
        };
        QList<Key> batch;
        QList<QVariantList> rows;
        {
            QSqlQuery waiting = Run(LocalConnection, WaitingSql.arg(BatchSize), {CheckedUpTo},
                                    QStringLiteral("The history file cannot be read"));
            while (waiting.next()) {
                batch.append({waiting.value(0).toString(), waiting.value(1).toInt()});
                // The values follow the INSERT's columns except the machine, which goes in at
                // index 2 below. first_try_right is made a bool to match the server's column.
                rows.append({waiting.value(0), waiting.value(1), waiting.value(2),
                             waiting.value(3), waiting.value(4), waiting.value(5),
                             waiting.value(6), waiting.value(7), waiting.value(8).toBool(),
                             waiting.value(9), waiting.value(10)});
            }
        }
        if (batch.isEmpty()) {
            // Moves only forward, and only once nothing waits. It stops at newestId as read before
            // the loop, so rows added while sending stay above the mark.
            CheckedUpTo = std::max(CheckedUpTo, newestId);
            return sent;
        }

        try {
            openServer();
            QSqlDatabase db = QSqlDatabase::database(ServerConnection, false);
            if (!db.transaction())
                Fail(ServerProblem(), db.lastError());
            // `values` is a copy, so inserting Machine leaves `rows` as it was.
            for (QVariantList values : rows) {
                values.insert(2, Machine);
                // The two ::timestamptz casts have the server parse the stored start and shown
                // values.
                Run(ServerConnection,
                    QStringLiteral(
                        "INSERT INTO sumquill.answers (set_token, number, machine, set_started, "
                        "shown, operation, level, question, answer, first_try_right, "
                        "wrong_clicks, seconds) VALUES (?, ?, ?, ?::timestamptz, "
                        "?::timestamptz, ?, ?, ?, ?, ?, ?, ?) "
                        "ON CONFLICT (set_token, number) DO NOTHING"),
                    values, ServerProblem());
            }
            if (!db.commit())
                Fail(ServerProblem(), db.lastError());
        } catch (const SumquillError&) {
            // A broken connection is made anew at the next try.
            closeServer();
            throw;
        }

        QSqlDatabase local = QSqlDatabase::database(LocalConnection, false);
        if (!local.transaction())
            Fail(QStringLiteral("The history file cannot be written"), local.lastError());
        for (const Key& key : batch)
            Run(LocalConnection,
                QStringLiteral("INSERT OR IGNORE INTO school_sent (token, number) VALUES (?, ?)"),
                {key.token, key.number}, QStringLiteral("The history file cannot be written"));
        if (!local.commit())
            Fail(QStringLiteral("The history file cannot be written"), local.lastError());
        // Counts every row of the batch, including rows the server skipped as already present.
        sent += int(batch.size());
    }
}

SchoolClass::SchoolClass(SchoolServerConfig server)
    : Server(std::move(server)), Connection(UniqueConnectionName("school-class")) {}

SchoolClass::~SchoolClass() {
    RemoveConnection(Connection);
}

void SchoolClass::open() {
    if (!QSqlDatabase::contains(Connection))
        OpenServer(Connection, Server);
}

// Checks membership of sumquill_teacher, also through inherited roles. An empty result counts as
// not a teacher.
bool SchoolClass::isTeacher() {
    open();
    QSqlQuery query = Run(Connection,
                          QStringLiteral("SELECT pg_has_role(current_user, 'sumquill_teacher', "
                                         "'MEMBER')"),
                          {}, ServerProblem());
    return query.next() && query.value(0).toBool();
}

// Gives one row per pupil of any class the current user teaches, also pupils with no answers:
// those get no machines, zero counts and a null last-played time. A pupil who played on two
// machines gets one row, with the machines' names sorted and joined by ", " and the counts summed.
QList<PupilFigures> SchoolClass::pupils() {
    open();
    // Every pupil of the teacher's classes, also those who have not played.
    QSqlQuery query = Run(
        Connection,
        QStringLiteral(
            // One pass over the answers, grouped by pupil and machine; a
            // set counts once, by its first question.
            "WITH played AS (SELECT pupil, machine, COUNT(*) AS questions, "
            "COUNT(*) FILTER (WHERE number = 1) AS sets, "
            "COUNT(*) FILTER (WHERE first_try_right) AS right_first, MAX(shown) AS last "
            "FROM sumquill.answers GROUP BY pupil, machine) "
            "SELECT m.pupil, COALESCE(string_agg(p.machine, ', ' ORDER BY p.machine), ''), "
            "COALESCE(SUM(p.sets), 0), COALESCE(SUM(p.questions), 0), "
            "COALESCE(SUM(p.right_first), 0), MAX(p.last) "
            "FROM (SELECT DISTINCT m.pupil FROM sumquill.class_members m "
            "JOIN sumquill.class_teachers t ON t.class = m.class "
            "WHERE t.teacher = current_user) m "
            "LEFT JOIN played p ON p.pupil = m.pupil "
            "GROUP BY m.pupil ORDER BY m.pupil"),
        {}, ServerProblem());
    QList<PupilFigures> pupils;
    while (query.next()) {
        PupilFigures figures;
        figures.pupil = query.value(0).toString();
        figures.machines = query.value(1).toString();
        figures.sets = query.value(2).toInt();
        figures.questions = query.value(3).toInt();
        figures.firstTryRight = query.value(4).toInt();
        // A pupil with no answers gets NULL here, which becomes an invalid QDateTime.
        figures.lastPlayed = query.value(5).toDateTime();
        pupils.append(figures);
    }
    return pupils;
}

// Ranks questions by how often they were not right at the first try, over every answer row the
// connection can read. Ties go to the one missed most recently, then by question text; `count`
// caps the list.
QList<MissedFact> SchoolClass::mostMissed(int count) {
    open();
    QSqlQuery query =
        Run(Connection,
            QStringLiteral("SELECT question, COUNT(*) FROM sumquill.answers "
                           "WHERE NOT first_try_right GROUP BY question "
                           "ORDER BY COUNT(*) DESC, MAX(shown) DESC, question LIMIT ?"),
            {count}, ServerProblem());
    QList<MissedFact> facts;
    while (query.next())
        facts.append({query.value(0).toString(), query.value(1).toInt()});
    return facts;
}

// Covers `days` whole local days ending with today: with days 7, from midnight six days ago up to,
// but not including, tomorrow's midnight. The bounds are local midnights turned into instants with
// the system's time zone id, or UTC when that id is empty. Answers are grouped by their local
// date, and days without answers give no row.
QList<ClassDay> SchoolClass::lastDays(QDate today, int days) {
    open();
    QString zone = QString::fromLatin1(QDateTime::currentDateTime().timeZone().id());
    if (zone.isEmpty())
        zone = QStringLiteral("UTC");
    QSqlQuery query = Run(
        Connection,
        QStringLiteral("SELECT pupil, (shown AT TIME ZONE ?)::date AS day, COUNT(*), "
                       "COUNT(*) FILTER (WHERE first_try_right) FROM sumquill.answers "
                       "WHERE shown >= (?::timestamp AT TIME ZONE ?) "
                       "AND shown < (?::timestamp AT TIME ZONE ?) "
                       "GROUP BY pupil, day ORDER BY pupil, day"),
        {zone, today.addDays(1 - days).toString(Qt::ISODate), zone,
         today.addDays(1).toString(Qt::ISODate), zone},
        ServerProblem());
    QList<ClassDay> result;
    while (query.next())
        result.append({query.value(0).toString(), query.value(1).toDate(),
                       query.value(2).toInt(), query.value(3).toInt()});
    return result;
}

namespace {
// A field starting with =, +, -, @, a tab or a CR gets a leading apostrophe, so a spreadsheet does
// not read it as a formula: "-3" becomes "'-3". Then a field holding a comma, a quote or a line
// break is quoted with its quotes doubled: a"b becomes "a""b".
QByteArray CsvField(const QString& text) {
    QString field = text;
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!field.isEmpty() && formulaStarts.contains(field.front()))
        field.prepend(u'\'');
    if (field.contains(u',') || field.contains(u'"') || field.contains(u'\n') ||
        field.contains(u'\r'))
        field = u'"' + field.replace(u'"', QStringLiteral("\"\"")) + u'"';
    return field.toUtf8();
}

// Each row ends with CR LF, the CSV line end.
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

// QSaveFile replaces the file at `path` only on commit, so an export that fails partway leaves any
// earlier file as it was.
void SchoolClass::exportCsv(const QString& path) {
    open();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw SumquillError(QStringLiteral("\"%1\" cannot be written: %2")
                                .arg(QDir::toNativeSeparators(path), file.errorString()));
    file.write("\xEF\xBB\xBF");
    file.write(CsvRow({QStringLiteral("pupil"), QStringLiteral("machine"), QStringLiteral("set"),
                       QStringLiteral("date"), QStringLiteral("time"),
                       QStringLiteral("UTC offset"), QStringLiteral("operation"),
                       QStringLiteral("level"), QStringLiteral("question number"),
                       QStringLiteral("question"), QStringLiteral("right answer"),
                       QStringLiteral("right at first try"), QStringLiteral("wrong clicks"),
                       QStringLiteral("seconds")}));
    // Dates and times as the teacher's computer counts them.
    QSqlQuery query = Run(
        Connection,
        QStringLiteral("SELECT pupil, machine, set_token, shown, operation, level, number, "
                       "question, answer, first_try_right, wrong_clicks, seconds "
                       "FROM sumquill.answers ORDER BY pupil, shown, number"),
        {}, ServerProblem());
    static const char* const operations[] = {"addition", "subtraction", "multiplication",
                                             "division"};
    while (query.next()) {
        // Times are converted to this computer's local time, and the offset is then counted in
        // minutes.
        const QDateTime shown = query.value(3).toDateTime().toLocalTime();
        // An offset of 5400 seconds is 90 minutes and is written "+01:30"; -18000 seconds is -300
        // minutes, written "-05:00".
        const int offset = shown.offsetFromUtc() / 60;
        // Operations 1 to 4 are written as their names; any other number is written as the number
        // itself.
        const int operation = query.value(4).toInt();
        file.write(CsvRow(
            {query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
             shown.date().toString(Qt::ISODate), shown.time().toString(QStringLiteral("HH:mm:ss")),
             QStringLiteral("%1%2:%3")
                 .arg(offset < 0 ? u'-' : u'+')
                 .arg(std::abs(offset) / 60, 2, 10, QChar(u'0'))
                 .arg(std::abs(offset) % 60, 2, 10, QChar(u'0')),
             operation >= 1 && operation <= 4 ? QString::fromLatin1(operations[operation - 1])
                                              : QString::number(operation),
             query.value(5).toString(), query.value(6).toString(), query.value(7).toString(),
             query.value(8).toString(),
             query.value(9).toBool() ? QStringLiteral("yes") : QStringLiteral("no"),
             query.value(10).toString(), QString::number(query.value(11).toDouble(), 'f', 1)}));
    }
    // A write error during the loop shows up here as a failed commit, and the file at `path` is
    // then left untouched.
    if (!file.commit())
        throw SumquillError(QStringLiteral("\"%1\" cannot be written: %2")
                                .arg(QDir::toNativeSeparators(path), file.errorString()));
}
