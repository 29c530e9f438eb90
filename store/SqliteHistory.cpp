#include "SqliteHistory.h"

#include "Error.h"
#include "Filesystems.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <QVariant>
#include <dirent.h>
#include <functional>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <utility>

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

// The second schema keeps the window's figures with each write, so that
// opening the window reads a few rows a day instead of every answer: the
// figures of each operation, level and local day, and for each fact how it
// has gone lately. The questions' index by set and number serves the export's
// order, so that no sort spills to a temporary file.
const char* const SchemaTwo[] = {
    "CREATE TABLE day_figures ("
    " operation INTEGER NOT NULL,"
    " level INTEGER NOT NULL,"
    " day TEXT NOT NULL,"
    " sets INTEGER NOT NULL DEFAULT 0,"
    " sets_left INTEGER NOT NULL DEFAULT 0,"
    " questions INTEGER NOT NULL DEFAULT 0,"
    " first_try_right INTEGER NOT NULL DEFAULT 0,"
    " play_seconds REAL NOT NULL DEFAULT 0,"
    " PRIMARY KEY (operation, level, day)) WITHOUT ROWID",
    "CREATE TABLE facts ("
    " question TEXT NOT NULL PRIMARY KEY,"
    " misses INTEGER NOT NULL DEFAULT 0,"
    " recent_misses INTEGER NOT NULL DEFAULT 0,"
    " streak INTEGER NOT NULL DEFAULT 0,"
    " last_miss TEXT) WITHOUT ROWID",
    "DROP INDEX questions_by_set",
    "CREATE INDEX questions_by_set ON questions(set_id, number)",
};

// The third schema keeps the children who play on the account; the sets of
// a history from before are the first child's.
const char* const SchemaThree[] = {
    "CREATE TABLE children ("
    " id INTEGER PRIMARY KEY,"
    " name TEXT NOT NULL)",
    "ALTER TABLE sets ADD COLUMN child_id INTEGER REFERENCES children(id)",
    "CREATE INDEX sets_by_child ON sets(child_id, started)",
};

// The fourth schema keeps the figures of each child apart, marks practice
// sets, and keeps the wrong clicks on a question after it was solved, which
// make it count as missed as at the end of the set. The figures are counted
// again from the answers.
const char* const SchemaFour[] = {
    "ALTER TABLE sets ADD COLUMN practice INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE questions ADD COLUMN wrong_after_solved INTEGER NOT NULL DEFAULT 0",
    "DROP TABLE day_figures",
    "DROP TABLE facts",
    "CREATE TABLE day_figures ("
    " child_id INTEGER NOT NULL,"
    " operation INTEGER NOT NULL,"
    " level INTEGER NOT NULL,"
    " day TEXT NOT NULL,"
    " sets INTEGER NOT NULL DEFAULT 0,"
    " sets_left INTEGER NOT NULL DEFAULT 0,"
    " questions INTEGER NOT NULL DEFAULT 0,"
    " first_try_right INTEGER NOT NULL DEFAULT 0,"
    " play_seconds REAL NOT NULL DEFAULT 0,"
    " PRIMARY KEY (child_id, operation, level, day)) WITHOUT ROWID",
    "CREATE TABLE facts ("
    " child_id INTEGER NOT NULL,"
    " question TEXT NOT NULL,"
    " misses INTEGER NOT NULL DEFAULT 0,"
    " recent_misses INTEGER NOT NULL DEFAULT 0,"
    " streak INTEGER NOT NULL DEFAULT 0,"
    " last_miss TEXT,"
    " PRIMARY KEY (child_id, question)) WITHOUT ROWID",
};

// The account's real name, else its login: the first child's name.
QString AccountName() {
    QString name;
    if (const passwd* account = ::getpwuid(::getuid())) {
        if (account->pw_gecos)
            name = QString::fromLocal8Bit(account->pw_gecos).section(u',', 0, 0).trimmed();
        if (name.isEmpty() && account->pw_name)
            name = QString::fromLocal8Bit(account->pw_name);
    }
    if (name.isEmpty())
        name = QStringLiteral("Child");
    const QList<uint> letters = name.toUcs4();
    return letters.size() > MaxChildNameLength
               ? QString::fromUcs4(reinterpret_cast<const char32_t*>(letters.constData()),
                                   MaxChildNameLength)
               : name;
}

// A fact has been learned once it was right at the first try this many times
// in a row after its last miss; it leaves the list to practise.
constexpr int LearnedStreak = 3;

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
    // An offset from UTC the export writes ("+01:00") is a time, no formula.
    static const QRegularExpression offset(QStringLiteral("^[+-][0-9]{2}:[0-9]{2}$"));
    if (!field.isEmpty() && formulaStarts.contains(field.front()) &&
        !offset.match(field).hasMatch())
        field.prepend(u'\'');
    const bool quote = field.contains(u',') || field.contains(u'"') || field.contains(u'\n') ||
                       field.contains(u'\r');
    if (quote)
        field = u'"' + field.replace(u'"', QStringLiteral("\"\"")) + u'"';
    return field.toUtf8();
}

// A time as a spreadsheet reads it: the local date, the local time and the
// offset from UTC, each a column of its own ("2026-03-29", "03:30:00",
// "+02:00"). Empty for no time.
QStringList TimeColumns(const QString& stored) {
    if (stored.isEmpty())
        return {QString(), QString(), QString()};
    // As the program writes it: "2026-03-29T03:30:00.000+02:00".
    if (stored.size() == 29 && stored[10] == u'T' && stored[19] == u'.')
        return {stored.left(10), stored.mid(11, 8), stored.right(6)};
    const QDateTime time = QDateTime::fromString(stored, Qt::ISODateWithMs);
    if (!time.isValid())
        return {stored, QString(), QString()};
    return {time.date().toString(DayFormat), time.time().toString(QStringLiteral("HH:mm:ss")),
            HistoryTimeText(time).right(6)};
}

// The rows of one child, or of every child, in a query on the kept figures:
// a plain comparison, so that the tables' keys, which begin with the child,
// serve it.
QString ChildIs(qint64 child) {
    return child == EveryChild ? QStringLiteral("true")
                               : QStringLiteral("child_id = %1").arg(child);
}

QStringList TimeHeader(const QString& name) {
    return {name + QStringLiteral(" date"), name + QStringLiteral(" time"),
            name + QStringLiteral(" UTC offset")};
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

struct FileId {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> IdOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileId{quint64(info.st_dev), quint64(info.st_ino)};
}

// How many names the file still has, learned through a descriptor this
// process holds on it (SQLite's); -1 when none is open on it. The descriptors
// are only looked at, never opened or closed: closing one would drop the locks
// SQLite holds on the file.
int NamesLeft(const FileId& file) {
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return -1;
    int names = -1;
    while (const dirent* entry = ::readdir(fds)) {
        struct stat info {};
        const std::string fd = std::string("/proc/self/fd/") + entry->d_name;
        if (entry->d_name[0] != '.' && ::stat(fd.c_str(), &info) == 0 &&
            quint64(info.st_dev) == file.device && quint64(info.st_ino) == file.inode) {
            names = int(info.st_nlink);
            break;
        }
    }
    ::closedir(fds);
    return names;
}

// The files this process has open, each with its connections and whether its
// move was followed: of several connections to one file only the first to
// notice brings its journal home and copies what it held. Forgotten with the
// last connection, as the file system may give the number to another file.
struct OpenFile {
    int connections = 0;
    bool followed = false;
};
QMutex OpenFilesLock;
QHash<QPair<quint64, quint64>, OpenFile> OpenFiles;

void Opened(const FileId& file) {
    QMutexLocker locked(&OpenFilesLock);
    ++OpenFiles[{file.device, file.inode}].connections;
}

void Closed(const FileId& file) {
    QMutexLocker locked(&OpenFilesLock);
    const auto it = OpenFiles.find({file.device, file.inode});
    if (it != OpenFiles.end() && --it->connections <= 0)
        OpenFiles.erase(it);
}

// True for the first connection to ask after the file moved.
bool FirstToFollow(const FileId& file) {
    QMutexLocker locked(&OpenFilesLock);
    OpenFile& entry = OpenFiles[{file.device, file.inode}];
    return !std::exchange(entry.followed, true);
}

[[noreturn]] void ThrowSqlError(const QSqlError& error, const QString& fallback) {
    bool known = false;
    const int code = error.nativeErrorCode().toInt(&known) & 0xff;
    QString reason = error.driverText();
    if (!error.databaseText().isEmpty())
        reason = error.databaseText();
    throw Failure(known ? code : -1, reason.isEmpty() ? fallback : reason);
}
} // namespace

namespace {
QString NewConnectionName() {
    return QStringLiteral("history-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void CloseConnection(const QString& name) {
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
}
} // namespace

SqliteHistory::SqliteHistory(QString path, int busyTimeoutMs)
    : Path(std::move(path)), BusyTimeoutMs(busyTimeoutMs) {}

SqliteHistory::~SqliteHistory() {
    close();
}

std::unique_ptr<History> SqliteHistory::openAnother() const {
    return std::make_unique<SqliteHistory>(Path);
}

void SqliteHistory::close() {
    CloseConnection(Connection);
    if (Open)
        Closed({Device, Inode});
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
    Connection = NewConnectionName();
    Device = Inode = 0;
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
            const std::optional<FileId> id = IdOf(Path);
            Device = id ? id->device : 0;
            Inode = id ? id->inode : 0;
            ::Opened({Device, Inode});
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
    // WAL keeps its index in memory shared beside the file, which a network
    // filesystem cannot give the processes of two machines: there a rollback
    // journal serves, and SQLite's file locks keep two writers apart.
    run(IsOnNetworkFilesystem(QFileInfo(Path).absolutePath())
            ? QStringLiteral("PRAGMA journal_mode=DELETE")
            : QStringLiteral("PRAGMA journal_mode=WAL"));
    // What a sort or an index build needs stays in memory, never in /var/tmp.
    run(QStringLiteral("PRAGMA temp_store=MEMORY"));
    // Every commit reaches the disk before the next question: a kill or a
    // power cut after a solved question keeps it.
    run(QStringLiteral("PRAGMA synchronous=FULL"));
    run(QStringLiteral("PRAGMA foreign_keys=ON"));
    const int version = run(QStringLiteral("PRAGMA user_version")).value(0).toInt();
    if (version < SchemaVersion)
        createSchema();
    else if (version > SchemaVersion)
        throw Failure(NewerSchema, QStringLiteral("it was written by a newer version"));
}

// Makes a new file's tables, or brings an older file's up to date, in one
// transaction: a kill halfway leaves the file as it was.
void SqliteHistory::createSchema() {
    transaction([this] {
        // Another copy may have done it between our look and our lock.
        const int version = run(QStringLiteral("PRAGMA user_version")).value(0).toInt();
        if (version >= SchemaVersion)
            return;
        if (version < 1)
            for (const char* statement : Schema)
                run(QString::fromLatin1(statement));
        if (version < 2)
            for (const char* statement : SchemaTwo)
                run(QString::fromLatin1(statement));
        if (version < 3) {
            for (const char* statement : SchemaThree)
                run(QString::fromLatin1(statement));
            if (run(QStringLiteral("SELECT EXISTS (SELECT 1 FROM sets)")).value(0).toBool()) {
                run(QStringLiteral("INSERT INTO children (name) VALUES (?)"), {AccountName()});
                run(QStringLiteral("UPDATE sets SET child_id = last_insert_rowid()"));
            }
        }
        if (version < 4) {
            for (const char* statement : SchemaFour)
                run(QString::fromLatin1(statement));
            // Sets played before the children were told apart are the first
            // child's, the account's own where there is none yet.
            if (run(QStringLiteral("SELECT EXISTS (SELECT 1 FROM sets WHERE child_id IS NULL)"))
                    .value(0)
                    .toBool()) {
                if (!run(QStringLiteral("SELECT EXISTS (SELECT 1 FROM children)"))
                         .value(0)
                         .toBool())
                    run(QStringLiteral("INSERT INTO children (name) VALUES (?)"), {AccountName()});
                run(QStringLiteral("UPDATE sets SET child_id = (SELECT MIN(id) FROM children) "
                                   "WHERE child_id IS NULL"));
            }
            countAgain();
        }
        run(QStringLiteral("PRAGMA user_version=%1").arg(SchemaVersion));
    });
}

void SqliteHistory::countAgain() {
    run(QStringLiteral("DELETE FROM day_figures"));
    run(QStringLiteral("DELETE FROM facts"));
    run(QStringLiteral(
        "INSERT INTO day_figures (child_id, operation, level, day, sets, sets_left, play_seconds) "
        "SELECT COALESCE(child_id, 0), operation, level, started_day, COUNT(*), "
        "SUM(outcome IS 'back'), TOTAL(MAX(0, (julianday(ended) - julianday(started)) * 86400)) "
        "FROM sets GROUP BY 1, operation, level, started_day"));
    run(QStringLiteral(
        "INSERT INTO day_figures (child_id, operation, level, day, questions, first_try_right) "
        "SELECT COALESCE(s.child_id, 0), q.operation, q.level, q.shown_day, COUNT(*), "
        "SUM(q.first_try_right) FROM questions q JOIN sets s ON s.id = q.set_id "
        "WHERE true GROUP BY 1, q.operation, q.level, q.shown_day "
        "ON CONFLICT (child_id, operation, level, day) DO UPDATE SET "
        "questions = excluded.questions, first_try_right = excluded.first_try_right"));
    countFacts(QStringLiteral("true"), {});
}

// Counts the facts of the answers `where` picks (over questions q and sets s)
// again from nothing, each fact's answers in the order they were given.
void SqliteHistory::countFacts(const QString& where, const QVariantList& values) {
    QSqlQuery answers(QSqlDatabase::database(Connection, false));
    answers.setForwardOnly(true);
    if (!answers.prepare(QStringLiteral("SELECT COALESCE(s.child_id, 0), q.question, "
                                        "q.first_try_right, q.shown FROM questions q "
                                        "JOIN sets s ON s.id = q.set_id WHERE %1 ORDER BY q.id")
                             .arg(where)))
        ThrowSqlError(answers.lastError(), QStringLiteral("a statement failed"));
    for (const QVariant& value : values)
        answers.addBindValue(value);
    if (!answers.exec())
        ThrowSqlError(answers.lastError(), QStringLiteral("a statement failed"));
    while (answers.next())
        countFact(answers.value(0).toLongLong(), answers.value(1).toString(),
                  answers.value(2).toBool(), answers.value(3).toString());
}

void SqliteHistory::countFact(qint64 child, const QString& question, bool firstTryRight,
                              const QString& shown) {
    const int missed = firstTryRight ? 0 : 1;
    run(QStringLiteral("INSERT INTO facts (child_id, question, misses, recent_misses, streak, "
                       "last_miss) VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (child_id, question) "
                       "DO UPDATE SET "
                       "misses = misses + excluded.misses, "
                       "recent_misses = CASE WHEN excluded.misses = 0 THEN recent_misses "
                       "WHEN streak >= %1 THEN 1 ELSE recent_misses + 1 END, "
                       "streak = CASE WHEN excluded.misses > 0 THEN 0 ELSE streak + 1 END, "
                       "last_miss = COALESCE(excluded.last_miss, last_miss)")
            .arg(LearnedStreak),
        {child, question, missed, missed, 1 - missed,
         firstTryRight ? QVariant() : QVariant(shown)});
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

// Goes on in the file now at the path when it is no longer the one opened,
// copying over what only the old one held when that was deleted. Returns what
// the user is to be told, or nothing when the file is still the same.
QString SqliteHistory::followPath() {
    const std::optional<FileId> now = IdOf(Path);
    const FileId opened{Device, Inode};
    if (now && *now == opened)
        return QString();
    const QString old = Connection;
    Open = false;
    const bool first = FirstToFollow(opened);
    const int namesLeft = NamesLeft(opened);
    const QFileInfo file(Path);
    QString copy;
    if (first) {
        QSqlQuery(QSqlDatabase::database(old, false))
            .exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        QDir().mkpath(file.absolutePath());
        if (namesLeft <= 0) {
            copy = file.absolutePath() + u'/' + file.completeBaseName() + QStringLiteral("-copy-") +
                   QUuid::createUuid().toString(QUuid::Id128) + u'.' + file.suffix();
            QSqlQuery vacuum(QSqlDatabase::database(old, false));
            if (!vacuum.prepare(QStringLiteral("VACUUM INTO ?")) ||
                (vacuum.addBindValue(copy), !vacuum.exec())) {
                const QSqlError error = vacuum.lastError();
                CloseConnection(old);
                Closed(opened);
                QFile::remove(copy);
                ThrowSqlError(error, QStringLiteral("what it held cannot be copied"));
            }
        }
        // The journal and index still at the path are the old file's, now
        // empty: a new file there must not take them for its own. Those of
        // another file put there are left to it.
        for (const char* part : {"-wal", "-shm"}) {
            const QString name = Path + QLatin1String(part);
            const std::optional<FileId> id = IdOf(name);
            if (id && (!file.exists() || NamesLeft(*id) >= 0))
                QFile::remove(name);
        }
    }
    CloseConnection(old);
    Closed(opened);
    try {
        open();
        if (!copy.isEmpty()) {
            const QString from = NewConnectionName();
            try {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), from);
                db.setDatabaseName(copy);
                if (!db.open())
                    ThrowSqlError(db.lastError(), QStringLiteral("its copy cannot be read"));
                copyFrom(from);
            } catch (...) {
                CloseConnection(from);
                throw;
            }
            CloseConnection(from);
        }
    } catch (...) {
        QFile::remove(copy);
        throw;
    }
    if (!copy.isEmpty())
        QFile::remove(copy);
    const QString shown = QDir::toNativeSeparators(Path);
    if (namesLeft > 0)
        return QStringLiteral("The history file \"%1\" was moved or replaced while Sumquill was "
                              "running; the answers now go into the file at that place")
            .arg(shown);
    return QStringLiteral("The history file \"%1\" was deleted while Sumquill was running; a "
                          "new one has been started there with every answer kept so far")
        .arg(shown);
}

// Replays the old connection's questions and set ends into this one. A set
// and question the file already has are left as they are, so that copying
// twice, or into a copy of the same history, adds nothing twice.
void SqliteHistory::copyFrom(const QString& oldConnection) {
    QSqlQuery children(QSqlDatabase::database(oldConnection, false));
    children.setForwardOnly(true);
    if (!children.exec(QStringLiteral("SELECT id, name FROM children ORDER BY id")))
        ThrowSqlError(children.lastError(), QStringLiteral("the old file cannot be read"));
    QSqlQuery rows(QSqlDatabase::database(oldConnection, false));
    rows.setForwardOnly(true);
    if (!rows.exec(QStringLiteral(
            "SELECT s.token, s.started, q.operation, q.level, q.number, q.shown, q.question, "
            "q.answer, q.first_try_right, q.wrong_clicks, q.seconds, s.child_id, s.practice, "
            "q.wrong_after_solved FROM questions q JOIN sets s ON s.id = q.set_id ORDER BY q.id")))
        ThrowSqlError(rows.lastError(), QStringLiteral("the old file cannot be read"));
    transaction([&] {
        // The children keep their numbers, which the sets name.
        while (children.next())
            run(QStringLiteral("INSERT OR IGNORE INTO children (id, name) VALUES (?, ?)"),
                {children.value(0), children.value(1)});
        while (rows.next()) {
            SolvedQuestion q;
            q.setToken = rows.value(0).toString();
            q.setStarted = QDateTime::fromString(rows.value(1).toString(), Qt::ISODateWithMs);
            q.operation = rows.value(2).toInt();
            q.level = rows.value(3).toInt();
            q.number = rows.value(4).toInt();
            q.shown = QDateTime::fromString(rows.value(5).toString(), Qt::ISODateWithMs);
            q.question = rows.value(6).toString();
            q.answer = rows.value(7).toString();
            q.firstTryRight = rows.value(8).toBool();
            q.wrongClicks = rows.value(9).toInt();
            q.seconds = rows.value(10).toDouble();
            q.childId = rows.value(11).toLongLong();
            q.practice = rows.value(12).toBool();
            insertQuestion(q, true, rows.value(13).toInt());
        }
        QSqlQuery ends(QSqlDatabase::database(oldConnection, false));
        ends.setForwardOnly(true);
        if (!ends.exec(QStringLiteral(
                "SELECT token, ended, outcome FROM sets WHERE ended IS NOT NULL ORDER BY id")))
            ThrowSqlError(ends.lastError(), QStringLiteral("the old file cannot be read"));
        while (ends.next())
            markEnded(ends.value(0).toString(), ends.value(1).toString(), ends.value(2).toString());
    });
}

// Runs `work` on the open file. A file that cannot be used is moved aside and
// `work` runs once more on a fresh one; the user is told either way.
template <typename Work> auto SqliteHistory::guarded(Work work, Use use) {
    try {
        const bool wasOpen = Open;
        open();
        const QString moved = wasOpen ? followPath() : QString();
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            if (!moved.isEmpty() && use == Use::Write)
                throw HistoryNotice(moved);
        } else {
            auto result = work();
            if (!moved.isEmpty() && use == Use::Write)
                throw HistoryNotice(moved);
            return result;
        }
    } catch (const Failure& failure) {
        if (failure.code == NewerSchema) {
            throw NewerHistoryError(
                QStringLiteral("The history file \"%1\" was written by a newer version of "
                               "Sumquill. It is left as it is, and answers are not kept in it")
                    .arg(QDir::toNativeSeparators(Path)));
        }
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

// The child a new set is written for: the one named while it is still kept;
// without one named, the only child, or with several the one who played
// last, the account's own being made when there is none yet. 0 when the child
// named was removed: its answers went with it, and so do those still coming.
qint64 SqliteHistory::childForNewSet(qint64 named) {
    if (named != 0) {
        if (run(QStringLiteral("SELECT EXISTS (SELECT 1 FROM children WHERE id = ?)"), {named})
                .value(0)
                .toBool())
            return named;
        if (run(QStringLiteral("SELECT EXISTS (SELECT 1 FROM children)")).value(0).toBool())
            return 0;
    }
    QSqlQuery last = run(QStringLiteral(
        "SELECT c.id FROM children c ORDER BY (SELECT MAX(started) FROM sets "
        "WHERE child_id = c.id) IS NULL, (SELECT MAX(started) FROM sets WHERE child_id = c.id) "
        "DESC, c.id LIMIT 1"));
    if (last.isValid())
        return last.value(0).toLongLong();
    run(QStringLiteral("INSERT INTO children (name) VALUES (?)"), {AccountName()});
    return run(QStringLiteral("SELECT last_insert_rowid()")).value(0).toLongLong();
}

bool SqliteHistory::insertQuestion(const SolvedQuestion& q, bool onlyIfMissing,
                                   int wrongAfterSolved) {
    const QString setDay = DayText(q.setStarted.date());
    qint64 child = 0;
    QSqlQuery set = run(QStringLiteral("SELECT child_id FROM sets WHERE token = ?"), {q.setToken});
    if (set.isValid()) {
        child = set.value(0).toLongLong();
    } else {
        child = childForNewSet(q.childId);
        if (child == 0)
            return false;
        run(QStringLiteral("INSERT INTO sets (token, started, started_day, operation, level, "
                           "child_id, practice) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {q.setToken, HistoryTimeText(q.setStarted), setDay, q.operation, q.level, child,
             int(q.practice)});
        run(QStringLiteral("INSERT INTO day_figures (child_id, operation, level, day, sets) "
                           "VALUES (?, ?, ?, ?, 1) ON CONFLICT (child_id, operation, level, day) "
                           "DO UPDATE SET sets = sets + 1"),
            {child, q.operation, q.level, setDay});
    }
    if (onlyIfMissing &&
        run(QStringLiteral("SELECT EXISTS (SELECT 1 FROM questions WHERE number = ? AND set_id = "
                           "(SELECT id FROM sets WHERE token = ?))"),
            {q.number, q.setToken})
            .value(0)
            .toBool())
        return false;
    run(QStringLiteral("INSERT INTO questions (set_id, number, shown, shown_day, operation, level, "
                       "question, answer, first_try_right, wrong_clicks, seconds, "
                       "wrong_after_solved) VALUES "
                       "((SELECT id FROM sets WHERE token = ?), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {q.setToken, q.number, HistoryTimeText(q.shown), DayText(q.shown.date()), q.operation,
         q.level, q.question, q.answer, int(q.firstTryRight), q.wrongClicks, q.seconds,
         wrongAfterSolved});
    run(QStringLiteral("UPDATE sets SET answered = answered + 1, first_try_right = "
                       "first_try_right + ?, wrong_clicks = wrong_clicks + ? WHERE token = ?"),
        {int(q.firstTryRight), q.wrongClicks, q.setToken});
    run(QStringLiteral("INSERT INTO day_figures (child_id, operation, level, day, questions, "
                       "first_try_right) VALUES (?, ?, ?, ?, 1, ?) "
                       "ON CONFLICT (child_id, operation, level, day) DO UPDATE SET "
                       "questions = questions + 1, "
                       "first_try_right = first_try_right + excluded.first_try_right"),
        {child, q.operation, q.level, DayText(q.shown.date()), int(q.firstTryRight)});
    countFact(child, q.question, q.firstTryRight, HistoryTimeText(q.shown));
    return true;
}

void SqliteHistory::markEnded(const QString& setToken, const QString& ended,
                              const QString& outcome) {
    if (run(QStringLiteral(
                "UPDATE sets SET ended = ?, outcome = ? WHERE token = ? AND ended IS NULL"),
            {ended, outcome, setToken})
            .numRowsAffected() <= 0)
        return;
    run(QStringLiteral(
            "UPDATE day_figures SET sets_left = sets_left + (s.outcome IS 'back'), "
            "play_seconds = play_seconds + "
            "MAX(0, (julianday(s.ended) - julianday(s.started)) * 86400) "
            "FROM (SELECT child_id, operation, level, started_day, started, ended, outcome "
            "FROM sets WHERE token = ?) AS s WHERE day_figures.child_id = s.child_id AND "
            "day_figures.operation = s.operation AND "
            "day_figures.level = s.level AND day_figures.day = s.started_day"),
        {setToken});
}

void SqliteHistory::recordQuestion(const SolvedQuestion& q) {
    guarded([&] { transaction([&] { insertQuestion(q, false); }); });
}

void SqliteHistory::endSet(const QString& setToken, const QDateTime& ended, SetEnd how) {
    guarded([&] {
        transaction([&] {
            markEnded(setToken, HistoryTimeText(ended),
                      how == SetEnd::Finished ? QStringLiteral("finished")
                                              : QStringLiteral("back"));
        });
    });
}

void SqliteHistory::wrongAfterSolved(const QString& setToken, int number) {
    guarded([&] { transaction([&] { markWrongAfterSolved(setToken, number); }); });
}

// The question counts as missed from now on, in its set, its day and its
// fact; a question never written (a guest's, a removed child's) is let be.
void SqliteHistory::markWrongAfterSolved(const QString& setToken, int number) {
    QSqlQuery found =
        run(QStringLiteral("SELECT q.id, q.first_try_right, q.question, q.shown, q.shown_day, "
                           "q.operation, q.level, s.id, s.child_id FROM questions q "
                           "JOIN sets s ON s.id = q.set_id WHERE s.token = ? AND q.number = ? "
                           "ORDER BY q.id DESC LIMIT 1"),
            {setToken, number});
    if (!found.isValid())
        return;
    const qint64 id = found.value(0).toLongLong();
    const bool wasRight = found.value(1).toBool();
    const QString question = found.value(2).toString();
    const QString shown = found.value(3).toString();
    const QVariant day = found.value(4), operation = found.value(5), level = found.value(6);
    const qint64 setId = found.value(7).toLongLong();
    const qint64 child = found.value(8).toLongLong();
    run(QStringLiteral("UPDATE questions SET wrong_after_solved = wrong_after_solved + 1, "
                       "first_try_right = 0 WHERE id = ?"),
        {id});
    if (!wasRight)
        return;
    run(QStringLiteral("UPDATE sets SET first_try_right = first_try_right - 1 WHERE id = ?"),
        {setId});
    run(QStringLiteral("UPDATE day_figures SET first_try_right = first_try_right - 1 "
                       "WHERE child_id = ? AND operation = ? AND level = ? AND day = ?"),
        {child, operation, level, day});
    // Mostly the question on view is its fact's latest answer: the right one
    // counted last turns into a miss. Otherwise the fact is counted again.
    if (run(QStringLiteral("SELECT EXISTS (SELECT 1 FROM questions q JOIN sets s "
                           "ON s.id = q.set_id WHERE q.id > ? AND q.question = ? AND "
                           "s.child_id = ?)"),
            {id, question, child})
            .value(0)
            .toBool()) {
        run(QStringLiteral("DELETE FROM facts WHERE child_id = ? AND question = ?"),
            {child, question});
        countFacts(QStringLiteral("s.child_id = ? AND q.question = ?"), {child, question});
        return;
    }
    run(QStringLiteral("UPDATE facts SET misses = misses + 1, recent_misses = CASE WHEN "
                       "streak - 1 >= %1 THEN 1 ELSE recent_misses + 1 END, streak = 0, "
                       "last_miss = ? WHERE child_id = ? AND question = ?")
            .arg(LearnedStreak),
        {shown, child, question});
}

QList<KeptAnswer> SqliteHistory::answers(qint64 child, int operation) {
    return guarded(
        [&] {
            QList<KeptAnswer> kept;
            QSqlQuery query = run(
                QStringLiteral("SELECT q.operation, q.level, q.question, q.shown, "
                               "q.first_try_right FROM questions q JOIN sets s ON s.id = q.set_id "
                               "WHERE q.operation = ? AND (? = 0 OR s.child_id = ?) "
                               "ORDER BY q.shown, q.id"),
                {operation, child, child});
            for (bool more = query.isValid(); more; more = query.next())
                kept.append({query.value(0).toInt(), query.value(1).toInt(),
                             query.value(2).toString(),
                             QDateTime::fromString(query.value(3).toString(), Qt::ISODateWithMs),
                             query.value(4).toBool()});
            return kept;
        },
        Use::Read);
}

QList<ProgressRow> SqliteHistory::progress(qint64 child, QDate today) {
    return guarded(
        [&] {
            QList<ProgressRow> rows;
            QSqlQuery figures =
                run(QStringLiteral(
                        "SELECT operation, level, SUM(sets), SUM(sets_left), SUM(questions), "
                        "SUM(first_try_right), SUM(sets * (day BETWEEN ? AND ?)), "
                        "SUM(sets_left * (day BETWEEN ? AND ?)), "
                        "SUM(questions * (day BETWEEN ? AND ?)), "
                        "SUM(first_try_right * (day BETWEEN ? AND ?)) FROM day_figures "
                        "WHERE %1 GROUP BY operation, level HAVING SUM(questions) > 0 "
                        "ORDER BY operation, level")
                        .arg(ChildIs(child)),
                    [&] {
                        const QVariantList week{DayText(today.addDays(-6)), DayText(today)};
                        return week + week + week + week;
                    }());
            for (bool more = figures.isValid(); more; more = figures.next()) {
                ProgressRow row;
                row.operation = figures.value(0).toInt();
                row.level = figures.value(1).toInt();
                int column = 2;
                for (ProgressFigures* f : {&row.allTime, &row.lastWeek}) {
                    f->sets = figures.value(column++).toInt();
                    f->setsLeftByBack = figures.value(column++).toInt();
                    f->questions = figures.value(column++).toInt();
                    f->firstTryRight = figures.value(column++).toInt();
                }
                rows.append(row);
            }
            return rows;
        },
        Use::Read);
}

QList<DayFigures> SqliteHistory::lastDays(qint64 child, QDate today, int days) {
    return guarded(
        [&] {
            QList<DayFigures> figures;
            QSqlQuery query =
                run(QStringLiteral("SELECT operation, level, day, SUM(questions), "
                                   "SUM(first_try_right), SUM(sets), SUM(sets_left), "
                                   "TOTAL(play_seconds) FROM day_figures "
                                   "WHERE day BETWEEN ? AND ? AND %1 "
                                   "GROUP BY operation, level, day ORDER BY operation, level, day")
                        .arg(ChildIs(child)),
                    {DayText(today.addDays(1 - days)), DayText(today)});
            for (bool more = query.isValid(); more; more = query.next()) {
                DayFigures day;
                day.operation = query.value(0).toInt();
                day.level = query.value(1).toInt();
                day.day = QDate::fromString(query.value(2).toString(), DayFormat);
                day.questions = query.value(3).toInt();
                day.firstTryRight = query.value(4).toInt();
                day.sets = query.value(5).toInt();
                day.setsLeftByBack = query.value(6).toInt();
                day.playSeconds = query.value(7).toDouble();
                figures.append(day);
            }
            return figures;
        },
        Use::Read);
}

QList<MissedFact> SqliteHistory::mostMissed(qint64 child, int count) {
    return guarded(
        [&] {
            QList<MissedFact> facts;
            // Over every child, a fact counts the misses of those who have
            // not learned it yet.
            QSqlQuery query = run(QStringLiteral("SELECT question, SUM(recent_misses) AS misses "
                                                 "FROM facts WHERE %2 AND "
                                                 "streak < %1 AND recent_misses > 0 "
                                                 "GROUP BY question ORDER BY misses DESC, "
                                                 "MAX(last_miss) DESC, question LIMIT ?")
                                      .arg(LearnedStreak)
                                      .arg(ChildIs(child)),
                                  {count});
            for (bool more = query.isValid(); more; more = query.next())
                facts.append({query.value(0).toString(), query.value(1).toInt()});
            return facts;
        },
        Use::Read);
}

bool SqliteHistory::isEmpty(qint64 child) {
    return guarded(
        [&] {
            return !run(QStringLiteral("SELECT EXISTS (SELECT 1 FROM day_figures "
                                       "WHERE questions > 0 AND %1)")
                            .arg(ChildIs(child)))
                        .value(0)
                        .toBool();
        },
        Use::Read);
}

bool SqliteHistory::exportCsv(qint64 child, QIODevice& out, const ExportProgress& progress) {
    return guarded(
        [&] {
            const qint64 total = run(QStringLiteral("SELECT TOTAL(questions) FROM day_figures "
                                                    "WHERE %1")
                                         .arg(ChildIs(child)))
                                     .value(0)
                                     .toLongLong();
            auto put = [&](const QByteArray& row) {
                if (out.write(row) != row.size())
                    throw SumquillError(out.errorString());
            };
            // The byte-order mark tells a spreadsheet the text is UTF-8.
            put(QByteArrayLiteral("\xEF\xBB\xBF"));
            QStringList header{QStringLiteral("child"), QStringLiteral("set")};
            header << TimeHeader(QStringLiteral("set started"))
                   << TimeHeader(QStringLiteral("set ended"))
                   << QStringList{QStringLiteral("set end"),
                                  QStringLiteral("practice"),
                                  QStringLiteral("set questions answered"),
                                  QStringLiteral("set right at first try"),
                                  QStringLiteral("set wrong clicks"),
                                  QStringLiteral("operation"),
                                  QStringLiteral("level"),
                                  QStringLiteral("question number")}
                   << TimeHeader(QStringLiteral("shown"))
                   << QStringList{QStringLiteral("question"),
                                  QStringLiteral("right answer"),
                                  QStringLiteral("right at first try"),
                                  QStringLiteral("wrong clicks"),
                                  QStringLiteral("wrong clicks after right"),
                                  QStringLiteral("seconds"),
                                  // Whole numbers, which a spreadsheet reads as
                                  // numbers under any language's import, where
                                  // "2.5" stays text when the full stop groups
                                  // thousands (German).
                                  QStringLiteral("milliseconds")};
            put(CsvRow(header));
            // Forward only: a row is written out and forgotten, whatever the size.
            QSqlQuery query(QSqlDatabase::database(Connection, false));
            query.setForwardOnly(true);
            if (!query.prepare(QStringLiteral(
                    "SELECT c.name, s.id, s.started, s.ended, s.outcome, s.practice, s.answered, "
                    "s.first_try_right, s.wrong_clicks, q.operation, q.level, q.number, q.shown, "
                    "q.question, q.answer, q.first_try_right, q.wrong_clicks, "
                    "q.wrong_after_solved, q.seconds "
                    "FROM questions q JOIN sets s ON s.id = q.set_id "
                    "LEFT JOIN children c ON c.id = s.child_id WHERE ? IN (0, s.child_id) "
                    "ORDER BY s.id, q.number, q.id")))
                ThrowSqlError(query.lastError(), QStringLiteral("a statement failed"));
            query.addBindValue(child);
            if (!query.exec())
                ThrowSqlError(query.lastError(), QStringLiteral("a statement failed"));
            const auto yesNo = [](const QVariant& flag) {
                return flag.toBool() ? QStringLiteral("yes") : QStringLiteral("no");
            };
            qint64 done = 0;
            while (query.next()) {
                QStringList row{query.value(0).toString(), query.value(1).toString()};
                row << TimeColumns(query.value(2).toString())
                    << TimeColumns(query.value(3).toString())
                    << QStringList{OutcomeText(query.value(4)),
                                   yesNo(query.value(5)),
                                   query.value(6).toString(),
                                   query.value(7).toString(),
                                   query.value(8).toString(),
                                   OperationName(query.value(9).toInt()),
                                   query.value(10).toString(),
                                   query.value(11).toString()}
                    << TimeColumns(query.value(12).toString())
                    << QStringList{query.value(13).toString(),
                                   query.value(14).toString(),
                                   yesNo(query.value(15)),
                                   query.value(16).toString(),
                                   query.value(17).toString(),
                                   QString::number(query.value(18).toDouble(), 'f', 1),
                                   QString::number(qRound64(query.value(18).toDouble() * 1000))};
                put(CsvRow(row));
                if (++done % 1000 == 0 && progress && !progress(done, total))
                    return false;
            }
            if (progress)
                progress(done, total);
            return true;
        },
        Use::Read);
}

void SqliteHistory::clear(qint64 child) {
    guarded([&] {
        if (child != EveryChild) {
            transaction([&] {
                run(QStringLiteral("DELETE FROM questions WHERE set_id IN "
                                   "(SELECT id FROM sets WHERE child_id = ?)"),
                    {child});
                for (const char* table : {"sets", "day_figures", "facts"})
                    run(QStringLiteral("DELETE FROM %1 WHERE child_id = ?")
                            .arg(QLatin1String(table)),
                        {child});
            });
        } else {
            // Without the foreign keys' checks each table is emptied at once
            // rather than row by row; both go in one transaction.
            run(QStringLiteral("PRAGMA foreign_keys=OFF"));
            try {
                transaction([&] {
                    for (const char* table : {"questions", "sets", "day_figures", "facts"})
                        run(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
                });
            } catch (...) {
                run(QStringLiteral("PRAGMA foreign_keys=ON"));
                throw;
            }
            run(QStringLiteral("PRAGMA foreign_keys=ON"));
        }
        // The cleared answers leave the file too, not only the tables.
        run(QStringLiteral("VACUUM"));
        run(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    });
}

void SqliteHistory::rebuildFigures() {
    guarded([&] { transaction([&] { countAgain(); }); });
}

QList<Child> SqliteHistory::children() {
    return guarded(
        [&] {
            QList<Child> found;
            QSqlQuery query = run(QStringLiteral(
                "SELECT c.id, c.name, (SELECT started FROM sets WHERE child_id = c.id "
                "ORDER BY started DESC LIMIT 1) AS last FROM children c "
                "ORDER BY last IS NULL, last DESC, c.id"));
            for (bool more = query.isValid(); more; more = query.next())
                found.append({query.value(0).toLongLong(), query.value(1).toString(),
                              QDateTime::fromString(query.value(2).toString(), Qt::ISODateWithMs)});
            return found;
        },
        Use::Read);
}

// The name as kept: trimmed, not empty, not too long, and no other child's
// (whatever the case of its letters).
QString SqliteHistory::checkedName(const QString& name, qint64 self) {
    const QString kept = name.trimmed();
    if (kept.isEmpty())
        throw SumquillError(QStringLiteral("Please type the child's name"));
    if (kept.toUcs4().size() > MaxChildNameLength)
        throw SumquillError(
            QStringLiteral("A name can have at most %1 characters").arg(MaxChildNameLength));
    QSqlQuery others = run(QStringLiteral("SELECT name FROM children WHERE id <> ?"), {self});
    for (bool more = others.isValid(); more; more = others.next())
        if (others.value(0).toString().compare(kept, Qt::CaseInsensitive) == 0)
            throw SumquillError(QStringLiteral("There is already a child named \"%1\"")
                                    .arg(others.value(0).toString()));
    return kept;
}

qint64 SqliteHistory::addChild(const QString& name) {
    return guarded([&] {
        qint64 id = 0;
        transaction([&] {
            run(QStringLiteral("INSERT INTO children (name) VALUES (?)"), {checkedName(name, 0)});
            id = run(QStringLiteral("SELECT last_insert_rowid()")).value(0).toLongLong();
        });
        return id;
    });
}

void SqliteHistory::renameChild(qint64 id, const QString& name) {
    guarded([&] {
        transaction([&] {
            run(QStringLiteral("UPDATE children SET name = ? WHERE id = ?"),
                {checkedName(name, id), id});
        });
    });
}

void SqliteHistory::removeChild(qint64 id) {
    guarded([&] {
        transaction([&] {
            run(QStringLiteral("DELETE FROM questions WHERE set_id IN "
                               "(SELECT id FROM sets WHERE child_id = ?)"),
                {id});
            for (const char* table : {"sets", "day_figures", "facts"})
                run(QStringLiteral("DELETE FROM %1 WHERE child_id = ?").arg(QLatin1String(table)),
                    {id});
            run(QStringLiteral("DELETE FROM children WHERE id = ?"), {id});
        });
    });
}
