#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QObject;

// One running copy of the program per settings file. The first copy locks a
// file named after the settings file and listens on a socket beside the lock; a
// later copy for the same settings file finds the lock taken, asks the running
// copy to come to the front, and ends. The kernel lets a lock go with its
// process, so a copy that was killed blocks no later start; copies for other
// settings files (another XDG_CONFIG_HOME) have locks of their own.
//
// The lock and the socket live in $XDG_RUNTIME_DIR when that folder is this
// user's alone (owned, mode 0700, writable), otherwise beside the settings
// file. Whatever keeps a copy from taking part (something else at the lock's
// or the socket's name, a socket answered by another user, a running copy that
// does not answer) lets it run on its own and is said on standard error, never
// silently. Nothing here needs a display, so a later copy ends before it
// connects to one.
class SingleCopy {
public:
    explicit SingleCopy(const QString& settingsFile);
    ~SingleCopy();
    SingleCopy(const SingleCopy&) = delete;
    SingleCopy& operator=(const SingleCopy&) = delete;

    // True when this copy is to run: it is the first for its settings file, or
    // the running copy did not answer in time (hung or stopped), or there is no
    // lock to be had. False when the running copy was asked to come to the
    // front and said it would; this copy then ends. The activation token goes
    // with the request, so that the desktop lets the running window take the
    // focus, and only to a copy of this user's.
    bool claim(const QByteArray& activationToken);

    // From now on `show` runs in the event loop of the calling thread each time
    // a later copy asks, with that copy's activation token. Only after claim()
    // gave true. Connections are taken and read on a thread of their own, a
    // bounded number at a time, so that idle or silent ones cost the window
    // nothing.
    void serve(std::function<void(const QByteArray& activationToken)> show);

private:
    void lookBesideSettings();
    void listen();
    void answerRequests();
    void readRequest(int connection);

    QByteArray folderPath_;  // where the lock and the socket are
    QString settingsFolder_; // where else they may be, when that is the runtime folder
    int folder_ = -1;
    int lockFile_ = -1; // open for as long as this copy lives; holds the lock once claimed
    int listener_ = -1;
    int stop_ = -1; // an eventfd that ends the serving thread
    QByteArray lockName_;
    QByteArray socketName_;
    std::function<void(const QByteArray&)> show_;
    std::unique_ptr<QObject> receiver_; // on the serving side's event loop
    std::atomic<int> handedOver_{0};    // requests waiting for that event loop
    std::thread server_;
};
