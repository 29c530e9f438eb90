#pragma once

#include <QString>
#include <QtGlobal>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The one thread that writes to disk once the program has started: settings
// and history writes are queued here and run one after another in the order
// they were posted, each synced before the next begins, so the GUI thread
// never waits for a disk. Destroying it (or finish()) runs everything still
// queued first: a quit loses nothing that was clicked.
//
// A job reports its own failures (see TellWriteFailure); one that throws
// anyway is logged and the queue goes on.
class DiskWriter {
public:
    using Job = std::function<void()>;

    DiskWriter();
    ~DiskWriter();
    DiskWriter(const DiskWriter&) = delete;
    DiskWriter& operator=(const DiskWriter&) = delete;

    // Queues `job` behind every job posted before it and returns its number.
    // After finish() the job runs at once on the caller's thread.
    quint64 post(Job job);
    // Waits until job `ticket` and all before it have run; false when
    // `timeoutMs` (-1: no bound) passed first.
    bool waitFor(quint64 ticket, int timeoutMs = -1);
    // Waits until everything posted so far has run.
    bool drain(int timeoutMs = -1);
    // Runs what is queued, then ends the thread. Later calls do nothing.
    void finish();

private:
    void run();

    std::mutex Mutex;
    std::condition_variable Posted;
    std::condition_variable Ran;
    std::deque<Job> Jobs;
    quint64 PostedCount = 0;
    quint64 RunCount = 0;
    bool Stopping = false;
    bool Ended = false;
    std::thread Thread;
};

// The program's writer, set by start-up. Tools and most tests have none: their
// writes then run at once on the caller's thread and throw as they always did.
DiskWriter* ProgramDiskWriter();
void SetProgramDiskWriter(DiskWriter* writer);

// Runs `job` on the program's writer, or at once when there is none.
void RunOnDiskWriter(DiskWriter::Job job);

// Runs `call` on the thread of the application object: at once when called
// there (or when there is no application), otherwise from its event loop.
void OnGuiThread(std::function<void()> call);

// Who tells the user that a queued write failed; start-up sets the error box.
// Without one the message goes to the log.
void SetWriteFailureReporter(std::function<void(const QString& message)> reporter);
// Tells the user on the GUI thread. A message already on its way or on view
// is not told again until that box has closed, so a queue of writes failing
// for one reason shows one box.
void TellWriteFailure(const QString& message);
