#pragma once

// A school's PostgreSQL server, configured by the administrator in the system
// settings file ([School] in $XDG_CONFIG_DIRS/Tarnwick Software/Sumquill
// 1.10.ini). Each solved question of the local history is sent to it under the
// pupil's own database login; the local history stays the record of truth and
// the queue of what waits, so a server that cannot be reached loses nothing.
//
// Everything here talks to the network and runs on a thread of its own, never
// on the GUI thread. Each object opens its own connections, on the thread that
// uses it (Qt SQL ties a connection to the thread that made it).

#include "History.h"

#include <QDateTime>
#include <QList>
#include <QString>

// How to reach the server: libpq's connection keywords ("service=school" or
// "host=db.school.lan dbname=school"), never a password: the pupil's login
// authenticates the way the school set up (peer, Kerberos, ~/.pgpass).
struct SchoolServerConfig {
    QString options;

    bool configured() const { return !options.isEmpty(); }
};

// The server named in the first system settings file that names one:
// [School] Service=NAME (a libpq service), or [School] Connection= with libpq
// keywords. A connection text that carries a password is refused (returned
// empty, with `problem` saying why), since that file is readable by every
// pupil. Empty when no school server is configured.
SchoolServerConfig SchoolServerFromSystem(QString* problem = nullptr);

// The version of the server's schema this program writes and reads.
inline constexpr int SchoolSchemaVersion = 1;

// Sends the solved questions of one local history file that the server has
// not yet acknowledged, oldest first. What was sent is remembered in the
// local file (table school_sent); the server's key (the set's token and the
// question's number) makes a second sending of the same question harmless.
class SchoolOutbox {
public:
    SchoolOutbox(QString historyPath, SchoolServerConfig server, QString machine);
    ~SchoolOutbox();
    SchoolOutbox(const SchoolOutbox&) = delete;
    SchoolOutbox& operator=(const SchoolOutbox&) = delete;

    // Sends everything waiting and returns how many questions went. Cheap when
    // nothing is new, so it may be called every few seconds. Throws
    // SumquillError when the server or the local file cannot be reached; what
    // was not acknowledged stays waiting for the next call.
    int sendWaiting();
    // How many solved questions the server has not acknowledged yet.
    int waiting();

private:
    void openLocal();
    void openServer();
    void closeServer();

    QString HistoryPath;
    SchoolServerConfig Server;
    QString Machine;
    QString LocalConnection;
    QString ServerConnection;
    // Questions up to this id were all sent or found sent: a look for more
    // costs nothing however long the history.
    qint64 CheckedUpTo = 0;
};

// One pupil's figures in the class view.
struct PupilFigures {
    QString pupil;
    QString machines; // where the pupil played, comma-separated
    int sets = 0;
    int questions = 0;
    int firstTryRight = 0;
    QDateTime lastPlayed;
};

struct ClassDay {
    QString pupil;
    QDate day;
    int questions = 0;
    int firstTryRight = 0;
};

// What a teacher's login reads of its classes. Throws SumquillError when the
// server cannot be reached or the login teaches no class.
class SchoolClass {
public:
    explicit SchoolClass(SchoolServerConfig server);
    ~SchoolClass();
    SchoolClass(const SchoolClass&) = delete;
    SchoolClass& operator=(const SchoolClass&) = delete;

    // Whether the login is a teacher (a member of sumquill_teacher).
    bool isTeacher();
    QList<PupilFigures> pupils();
    QList<MissedFact> mostMissed(int count);
    // Each pupil's days of play over the last `days` days up to `today`, as
    // this computer's calendar counts them.
    QList<ClassDay> lastDays(QDate today, int days);
    // Every answer of the class as CSV (UTF-8 with a byte-order mark, one row
    // a question with the pupil and the machine), written to `path` through a
    // temporary file beside it that replaces it only when complete.
    void exportCsv(const QString& path);

private:
    void open();

    SchoolServerConfig Server;
    QString Connection;
};
