#pragma once

#include "Children.h"
#include "History.h"

#include <QSqlDatabase>
#include <functional>

class QSqlQuery;

// The history in an SQLite file (Qt SQL's QSQLITE driver). The file is opened
// at the first call, in WAL mode with a busy timeout, so that a kill loses no
// committed question and two copies of the program can write at once.
//
// A file that cannot be used (not a database, damaged, read-only, not a plain
// file) is closed and moved aside beside itself, never deleted; the call then
// goes on with a fresh file and throws a message naming both files, so that
// the caller can tell the user while the quiz goes on. A write that fails for
// want of room leaves the file as it is and throws a message naming it.
//
// Before each call the file at the path is compared with the one opened
// (device and inode). When it was deleted or renamed, or its folder removed,
// the history goes on in the file now at the path, a fresh one if there is
// none; what only the deleted file still held is copied into it first. A
// write then throws a HistoryNotice saying so, once.
//
// A file of a newer schema is never written and not read either: every call
// throws NewerHistoryError.
//
// Every set is a child's: the figures kept with each write (per day, per
// fact) are kept per child, and a reading call sums them over every child
// when asked for all. An older file is brought up to date in one transaction
// with its figures counted again from its answers.
class SqliteHistory : public History, public Children {
public:
    // A write waits up to `busyTimeoutMs` for another connection's lock.
    explicit SqliteHistory(QString path, int busyTimeoutMs = 10000);
    ~SqliteHistory() override;
    SqliteHistory(const SqliteHistory&) = delete;
    SqliteHistory& operator=(const SqliteHistory&) = delete;

    void recordQuestion(const SolvedQuestion& solved) override;
    void endSet(const QString& setToken, const QDateTime& ended, SetEnd how) override;
    void wrongAfterSolved(const QString& setToken, int number) override;
    QList<ProgressRow> progress(qint64 child, QDate today) override;
    QList<DayFigures> lastDays(qint64 child, QDate today, int days) override;
    QList<MissedFact> mostMissed(qint64 child, int count) override;
    bool isEmpty(qint64 child = EveryChild) override;
    QList<KeptAnswer> answers(qint64 child, int operation) override;
    using History::exportCsv;
    bool exportCsv(qint64 child, QIODevice& out, const ExportProgress& progress = {}) override;
    std::unique_ptr<History> openAnother() const override;
    void clear(qint64 child = EveryChild) override;
    QString fileName() const override { return Path; }

    // Counts the figures kept with each write again from the answers, as an
    // upgrade does; for histories made outside the program.
    void rebuildFigures();

    QList<Child> children() override;
    qint64 addChild(const QString& name) override;
    void renameChild(qint64 id, const QString& name) override;
    void removeChild(qint64 id) override;

    static constexpr int SchemaVersion = 4;

private:
    enum class Use { Read, Write };
    template <typename Work> auto guarded(Work work, Use use = Use::Write);
    void open();
    QString followPath();
    void copyFrom(const QString& oldConnection);
    qint64 childForNewSet(qint64 named);
    bool insertQuestion(const SolvedQuestion& q, bool onlyIfMissing, int wrongAfterSolved = 0);
    void markWrongAfterSolved(const QString& setToken, int number);
    void markEnded(const QString& setToken, const QString& ended, const QString& outcome);
    void prepareFile();
    void close();
    void createSchema();
    void countAgain();
    QString checkedName(const QString& name, qint64 self);
    void countFacts(const QString& where, const QVariantList& values);
    void countFact(qint64 child, const QString& question, bool firstTryRight, const QString& shown);
    QSqlQuery run(const QString& sql, const QVariantList& values = {});
    void transaction(const std::function<void()>& work);
    QString moveAside();

    QString Path;
    QString Connection;
    int BusyTimeoutMs;
    bool Open = false;
    // The file the connection opened, to know when the path names another.
    quint64 Device = 0;
    quint64 Inode = 0;
};

// The text a date-time is stored as: local date and time with its offset
// from UTC, "2026-03-29T03:30:00.000+02:00".
QString HistoryTimeText(const QDateTime& time);
