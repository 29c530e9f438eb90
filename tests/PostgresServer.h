/*
 * Runs a temporary PostgreSQL cluster for tests, reachable only through a socket in its own
 * temporary folder. start checks that the needed programs and the Qt driver exist, and under root
 * hands the folder to the postgres account and puts runuser in front of each server program. It
 * then runs initdb with trust authentication for the user admin, calls launch, and creates the
 * school database with psql. launch starts postgres and polls pg_isready until it accepts
 * connections. stop can be followed by launch again to restart the same data. login builds the
 * connection text for a user. Folder, RunAs and Server are shared by all of these.
 */
#pragma once

// A throw-away PostgreSQL cluster for the suites and benchmarks of the school's
// server: initdb and postgres in a temporary folder, reached only through a
// Unix socket there. The server refuses to run as root, so under root it runs
// as the system's postgres account, in a folder handed to it.

#include "SchoolServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace {

constexpr int Port = 5432;

// PostgreSQL's server programs, of whichever version Debian installed.
QString ServerProgram(const QString& name) {
    // The folders are sorted by name in reverse, so with 15 and 16 installed, the 16 folder is
    // tried first.
    const QDir versions(QStringLiteral("/usr/lib/postgresql"));
    for (const QString& version : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                     QDir::Name | QDir::Reversed)) {
        const QString path = versions.filePath(version + QStringLiteral("/bin/") + name);
        if (QFile::exists(path))
            return path;
    }
    // An empty result means no installed version has the program; start checks this only for
    // initdb.
    return QString();
}

class PostgresServer {
public:
    ~PostgresServer() { stop(); }

    bool start(QString* why) {
        // QTemporaryDir is invalid when the folder could not be created.
        if (!Folder.isValid()) {
            *why = QStringLiteral("no temporary folder");
            return false;
        }
        if (ServerProgram(QStringLiteral("initdb")).isEmpty()) {
            *why = QStringLiteral("PostgreSQL's server (package postgresql) is not installed");
            return false;
        }
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
            *why = QStringLiteral("Qt's PostgreSQL driver (libqt6sql6-psql) is not installed");
            return false;
        }
        if (geteuid() == 0) {
            const passwd* account = getpwnam("postgres");
            // The postgres account must own the folder so that initdb can create the data folder
            // and postgres can create its socket there.
            if (!account || chown(qPrintable(Folder.path()), account->pw_uid, account->pw_gid) != 0) {
                *why = QStringLiteral("no postgres account to run the server as");
                return false;
            }
            // This prefix goes in front of initdb and postgres only; psql and pg_isready still run
            // as the current user.
            RunAs = {QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"),
                     QStringLiteral("--")};
        }
        // Trust authentication lets psql and the tests connect as any user without a password;
        // --no-sync skips flushing to disk, which makes setup faster.
        if (!runServerProgram(QStringLiteral("initdb"),
                              {QStringLiteral("-D"), dataDir(), QStringLiteral("-U"),
                               QStringLiteral("admin"), QStringLiteral("-A"),
                               QStringLiteral("trust"), QStringLiteral("--no-sync"),
                               QStringLiteral("-E"), QStringLiteral("UTF8")},
                              why))
            return false;
        if (!launch(why))
            return false;
        // This connects to the postgres maintenance database, because school does not exist until
        // this command has run.
        return admin(QStringLiteral("postgres"), {QStringLiteral("-c"),
                                                  QStringLiteral("CREATE DATABASE school")},
                     why);
    }

    bool launch(QString* why) {
        // An empty listen_addresses turns off TCP, and -k puts the socket in the temporary folder.
        // Together with fsync=off, this keeps the cluster fast and out of reach of other clients.
        const QStringList arguments = RunAs + QStringList{
            ServerProgram(QStringLiteral("postgres")), QStringLiteral("-D"), dataDir(),
            QStringLiteral("-k"), Folder.path(), QStringLiteral("-p"), QString::number(Port),
            QStringLiteral("-c"), QStringLiteral("listen_addresses="), QStringLiteral("-c"),
            QStringLiteral("fsync=off")};
        // The server's own log stays in its folder, out of the suite's output.
        Server.setStandardOutputFile(Folder.filePath(QStringLiteral("server.log")),
                                     QIODevice::Append);
        Server.setStandardErrorFile(Folder.filePath(QStringLiteral("server.log")),
                                    QIODevice::Append);
        Server.start(arguments.first(), arguments.mid(1));
        if (!Server.waitForStarted()) {
            *why = QStringLiteral("postgres did not start");
            return false;
        }
        // The loop makes up to 200 tries, 50 ms apart, so it waits at least about 10 seconds
        // before giving up.
        for (int i = 0; i < 200; ++i) {
            QProcess ready;
            ready.start(ServerProgram(QStringLiteral("pg_isready")),
                        {QStringLiteral("-q"), QStringLiteral("-U"), QStringLiteral("admin"),
                         QStringLiteral("-h"), Folder.path(),
                         QStringLiteral("-p"), QString::number(Port)});
            if (ready.waitForFinished() && ready.exitCode() == 0)
                return true;
            QThread::msleep(50);
        }
        *why = QStringLiteral("postgres did not take connections");
        return false;
    }

    // A fast shutdown, as a power cut of the school's server would be seen.
    void stop() {
        // When nothing is running, postmaster.pid is not read, so no signal can be sent to an
        // unrelated process.
        if (Server.state() == QProcess::NotRunning)
            return;
        // The signal goes to the pid in postmaster.pid rather than to Server, because under root
        // Server's own process is runuser, not postgres. SIGINT asks postgres for a fast shutdown.
        QFile pidFile(dataDir() + QStringLiteral("/postmaster.pid"));
        if (pidFile.open(QIODevice::ReadOnly)) {
            const pid_t pid = pidFile.readLine().trimmed().toInt();
            if (pid > 0)
                kill(pid, SIGINT);
        }
        // The wait is at most 20 seconds; stop returns either way.
        Server.waitForFinished(20000);
    }

    // psql as the cluster's owner.
    bool admin(const QString& database, const QStringList& arguments, QString* why = nullptr) {
        QProcess psql;
        // Merged channels let the error text below carry both psql's output and its error
        // messages.
        psql.setProcessChannelMode(QProcess::MergedChannels);
        psql.start(QStringLiteral("psql"),
                   QStringList{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"),
                               Folder.path(), QStringLiteral("-p"), QString::number(Port),
                               QStringLiteral("-U"), QStringLiteral("admin"),
                               QStringLiteral("-d"), database, QStringLiteral("-v"),
                               QStringLiteral("ON_ERROR_STOP=1")} +
                       arguments);
        const bool done = psql.waitForFinished(60000) && psql.exitCode() == 0;
        // why may be null, and then the text of a failure is simply dropped.
        if (!done && why)
            *why = QString::fromUtf8(psql.readAll());
        return done;
    }

    SchoolServerConfig login(const QString& user) const {
        // A host that is a folder path makes libpq connect through the Unix socket in that folder,
        // and no password is needed under trust authentication.
        return {QStringLiteral("host=%1 port=%2 dbname=school user=%3")
                    .arg(Folder.path())
                    .arg(Port)
                    .arg(user)};
    }

private:
    // The data folder lives inside Folder, so under root it is created by the postgres account
    // that owns Folder.
    QString dataDir() const { return Folder.path() + QStringLiteral("/data"); }

    bool runServerProgram(const QString& name, const QStringList& arguments, QString* why) {
        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        const QStringList all = RunAs + QStringList{ServerProgram(name)} + arguments;
        program.start(all.first(), all.mid(1));
        // initdb gets up to two minutes; a timeout counts as a failure, and its output so far
        // becomes the reason.
        if (program.waitForFinished(120000) && program.exitCode() == 0)
            return true;
        *why = name + QStringLiteral(" failed: ") + QString::fromUtf8(program.readAll());
        return false;
    }

    QTemporaryDir Folder;
    QStringList RunAs;
    QProcess Server;
};

} // namespace
