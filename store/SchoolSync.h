#pragma once

#include "SchoolServer.h"

#include <QObject>
#include <QThread>

class SchoolSyncWorker;

// Sends the history's solved questions to the school's server from a thread of
// its own: at once when told that something new was written, otherwise within
// 3 s, and again on a timer while the server cannot be reached (every 5 s at
// first, then less often, up to once a minute). Nothing here ever makes the caller wait for the
// network.
class SchoolSync : public QObject {
    Q_OBJECT

public:
    SchoolSync(QString historyPath, SchoolServerConfig server, QString machine,
               QObject* parent = nullptr);
    ~SchoolSync() override;

    // Something was written to the history: send it. Safe from any thread.
    void nudge();

signals:
    // A problem reaching the server, each distinct one once (for the log; a
    // child is never shown a box for it: its answers wait on this machine).
    void problem(const QString& message);
    // Questions the server acknowledged, and how many still wait.
    void sent(int count, int waiting);

private:
    QThread Thread;
    SchoolSyncWorker* Worker = nullptr;
};
