/*
 * Runs disk writes one at a time, in posting order, on a worker thread, and lets callers wait for
 * them. post hands out tickets that count posts, and the worker counts finished jobs, so waiting
 * for a ticket ends once that many jobs have run. finish stops the queue, lets the worker run what
 * is still queued, and joins it. Free functions keep one program-wide writer, run jobs on it or
 * inline, and pass write failures to a reporter on the GUI thread, telling a message only once
 * while it is being told.
 */
#include "DiskWriter.h"

#include <QCoreApplication>
#include <QSet>
#include <QThread>
#include <chrono>
#include <exception>

DiskWriter::DiskWriter() : Thread([this] { run(); }) {}

DiskWriter::~DiskWriter() {
    finish();
}

quint64 DiskWriter::post(Job job) {
    {
        std::unique_lock lock(Mutex);
        if (!Stopping) {
            Jobs.push_back(std::move(job));
            const quint64 ticket = ++PostedCount;
            // Unlocking before the notify spares the woken worker a wait for the lock.
            lock.unlock();
            Posted.notify_one();
            return ticket;
        }
    }
    // Once stopping, the job runs at once on the caller's thread; ticket 0 counts as done for
    // waitFor.
    job();
    return 0;
}

bool DiskWriter::waitFor(quint64 ticket, int timeoutMs) {
    std::unique_lock lock(Mutex);
    // Ended lets waiters return after the worker has quit, even if their ticket never ran.
    const auto done = [&] { return RunCount >= ticket || Ended; };
    if (timeoutMs < 0) {
        Ran.wait(lock, done);
        return true;
    }
    // Returns false if the time runs out before the ticket's job has run.
    return Ran.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
}

// Covers every job posted up to this moment, not jobs posted later.
bool DiskWriter::drain(int timeoutMs) {
    quint64 last = 0;
    {
        const std::lock_guard lock(Mutex);
        last = PostedCount;
    }
    return waitFor(last, timeoutMs);
}

void DiskWriter::finish() {
    {
        const std::lock_guard lock(Mutex);
        Stopping = true;
    }
    Posted.notify_one();
    // A job that finishes its own writer cannot wait for itself.
    if (Thread.joinable() && std::this_thread::get_id() != Thread.get_id())
        Thread.join();
}

void DiskWriter::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(Mutex);
            Posted.wait(lock, [&] { return Stopping || !Jobs.empty(); });
            // Reached only once stopping with an empty queue, so jobs queued before finish still
            // run.
            if (Jobs.empty()) {
                Ended = true;
                break;
            }
            job = std::move(Jobs.front());
            Jobs.pop_front();
        }
        // A throwing job is logged and still counted, so the worker keeps going and waiters are
        // not left hanging.
        try {
            job();
        } catch (const std::exception& error) {
            qWarning("A disk write failed unreported: %s", error.what());
        } catch (...) {
            qWarning("A disk write failed unreported");
        }
        {
            const std::lock_guard lock(Mutex);
            ++RunCount;
        }
        Ran.notify_all();
    }
    // A last wake-up lets waiters see Ended.
    Ran.notify_all();
}

namespace {
DiskWriter* Writer = nullptr;

std::mutex ReportMutex;
std::function<void(const QString&)> Reporter;
QSet<QString> BeingTold;
} // namespace

DiskWriter* ProgramDiskWriter() {
    return Writer;
}

void SetProgramDiskWriter(DiskWriter* writer) {
    Writer = writer;
}

// With no program-wide writer, the job runs synchronously on the caller's thread.
void RunOnDiskWriter(DiskWriter::Job job) {
    if (Writer)
        Writer->post(std::move(job));
    else
        job();
}

void OnGuiThread(std::function<void()> call) {
    QCoreApplication* app = QCoreApplication::instance();
    // With no application, or already on its thread, the call runs at once; otherwise it is queued
    // to the application's event loop.
    if (!app || QThread::currentThread() == app->thread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

void SetWriteFailureReporter(std::function<void(const QString&)> reporter) {
    const std::lock_guard lock(ReportMutex);
    Reporter = std::move(reporter);
}

void TellWriteFailure(const QString& message) {
    {
        const std::lock_guard lock(ReportMutex);
        // The same message already on its way is dropped, so a burst of one failure is shown once;
        // after it is told, it may be told again.
        if (BeingTold.contains(message))
            return;
        BeingTold.insert(message);
    }
    OnGuiThread([message] {
        std::function<void(const QString&)> report;
        {
            const std::lock_guard lock(ReportMutex);
            // The reporter is copied under the lock and called outside it, so that it may itself
            // report or replace the reporter without deadlock on this mutex.
            report = Reporter;
        }
        if (report)
            report(message);
        else
            qWarning("%s", qPrintable(message));
        const std::lock_guard lock(ReportMutex);
        BeingTold.remove(message);
    });
}
