#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QSocketNotifier;

// One running copy of the program per settings file. The first copy locks a
// file named after the settings file and listens on a socket beside the lock; a
// later copy for the same settings file finds the lock taken, asks the running
// copy to come to the front, and ends. The kernel lets a lock go with its
// process, so a copy that was killed blocks no later start; copies for other
// settings files (another XDG_CONFIG_HOME) have locks of their own.
//
// The lock and the socket live in $XDG_RUNTIME_DIR when that is a folder of this
// user's, otherwise beside the settings file. Nothing here needs a display, so a
// later copy ends before it connects to one.
class SingleCopy {
public:
    explicit SingleCopy(const QString& settingsFile);
    ~SingleCopy();
    SingleCopy(const SingleCopy&) = delete;
    SingleCopy& operator=(const SingleCopy&) = delete;

    // True when this copy is to run: it is the first for its settings file, or
    // the running copy did not answer in time (hung or stopped), or there is no
    // lock to be had (no folder for it, a file system without locks). False when
    // the running copy was asked to come to the front and said it would; this
    // copy then ends. The activation token goes with the request, so that the
    // desktop lets the running window take the focus.
    bool claim(const QByteArray& activationToken);

    // From now on `show` runs in the event loop each time a later copy asks,
    // with that copy's activation token. Only after claim() gave true.
    void serve(std::function<void(const QByteArray& activationToken)> show);

private:
    void listen();
    void acceptRequests();

    QByteArray folderPath_; // where the lock and the socket are
    int folder_ = -1;
    int lockFile_ = -1; // open for as long as this copy lives; holds the lock once claimed
    int listener_ = -1;
    QByteArray lockName_;
    QByteArray socketName_;
    std::unique_ptr<QSocketNotifier> requests_;
    std::function<void(const QByteArray&)> show_;
};
