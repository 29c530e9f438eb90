/*
 * Runs a SchoolOutbox on a thread of its own, driven by a worker object moved to that thread. The
 * constructor starts the thread and queues start(), which builds the outbox there and arms a 3 s
 * look timer and a single-shot retry timer. nudge() queues an immediate send. A failed send
 * reports each distinct message once until a send succeeds, then arms the retry timer. The
 * destructor waits until stop() has dropped the outbox on the worker's thread, then ends the
 * thread, which deletes the worker.
 */
#include "SchoolSync.h"

#include "Error.h"

#include <QSet>
#include <QTimer>
#include <algorithm>
#include <memory>

class SchoolSyncWorker : public QObject {
    Q_OBJECT

public:
    SchoolSyncWorker(QString historyPath, SchoolServerConfig server, QString machine)
        : HistoryPath(std::move(historyPath)), Server(std::move(server)),
          Machine(std::move(machine)) {}

    void start() {
        // Made here, on the worker's thread, which its connections belong to.
        Outbox = std::make_unique<SchoolOutbox>(HistoryPath, Server, Machine);
        Retry = new QTimer(this);
        Retry->setSingleShot(true);
        connect(Retry, &QTimer::timeout, this, &SchoolSyncWorker::retry);
        // Answers written by this copy or another come to be sent within a
        // few seconds, without anybody having to say so.
        auto* look = new QTimer(this);
        connect(look, &QTimer::timeout, this, [this] {
            // While a retry is pending the look leaves the server alone, so the growing wait is
            // not cut back to 3 s.
            if (!Retry->isActive())
                send();
        });
        look->start(LookMs);
        send();
    }

    void stop() {
        // Runs on the worker's thread, where the outbox's connections must be closed.
        Outbox.reset();
        if (Retry)
            Retry->stop();
    }

    // Tries again after a failure, waiting longer each time the server is
    // still away.
    void retry() {
        send();
        // The failed send has just rearmed the timer with the old delay, so the waits run 5, 5,
        // 10, 20, 40, then 60 s.
        if (Retry->isActive())
            RetryMs = std::min(RetryMs * 2, LastRetryMs);
    }

    void send() {
        // After stop() a late nudge finds no outbox and does nothing.
        if (!Outbox)
            return;
        try {
            const int count = Outbox->sendWaiting();
            RetryMs = FirstRetryMs;
            Retry->stop();
            // A problem that comes back after a success is reported again.
            Reported.clear();
            if (count > 0)
                emit sent(count, 0);
        } catch (const SumquillError& error) {
            if (!Reported.contains(error.message())) {
                Reported.insert(error.message());
                emit problem(error.message());
            }
            // Answers written meanwhile do not put the next try off.
            if (!Retry->isActive())
                Retry->start(RetryMs);
        }
    }

signals:
    void problem(const QString& message);
    void sent(int count, int waiting);

private:
    static constexpr int LookMs = 3000;
    static constexpr int FirstRetryMs = 5000;
    static constexpr int LastRetryMs = 60000;

    QString HistoryPath;
    SchoolServerConfig Server;
    QString Machine;
    std::unique_ptr<SchoolOutbox> Outbox;
    QTimer* Retry = nullptr;
    int RetryMs = FirstRetryMs;
    QSet<QString> Reported;
};

SchoolSync::SchoolSync(QString historyPath, SchoolServerConfig server, QString machine,
                       QObject* parent)
    : QObject(parent),
      Worker(new SchoolSyncWorker(std::move(historyPath), std::move(server), std::move(machine))) {
    Thread.setObjectName(QStringLiteral("school server"));
    Worker->moveToThread(&Thread);
    connect(&Thread, &QThread::finished, Worker, &QObject::deleteLater);
    connect(Worker, &SchoolSyncWorker::problem, this, &SchoolSync::problem);
    connect(Worker, &SchoolSyncWorker::sent, this, &SchoolSync::sent);
    Thread.start(QThread::LowPriority);
    QMetaObject::invokeMethod(Worker, &SchoolSyncWorker::start, Qt::QueuedConnection);
}

SchoolSync::~SchoolSync() {
    // Blocking, so any send under way finishes and the outbox closes before the thread quits.
    QMetaObject::invokeMethod(Worker, &SchoolSyncWorker::stop, Qt::BlockingQueuedConnection);
    Thread.quit();
    Thread.wait();
}

void SchoolSync::nudge() {
    QMetaObject::invokeMethod(Worker, &SchoolSyncWorker::send, Qt::QueuedConnection);
}

#include "SchoolSync.moc"
