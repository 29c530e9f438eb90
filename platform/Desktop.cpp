#include "Desktop.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
std::function<void(const QString&)>& Recorder() {
    static std::function<void(const QString&)> recorder;
    return recorder;
}
} // namespace

void OpenAddress(const QString& address) {
    if (Recorder()) {
        Recorder()(address);
        return;
    }
    // StrictMode: the address is ours, and anything that does not parse is not opened.
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

void SetAddressRecorderForTesting(std::function<void(const QString&)> recorder) {
    Recorder() = std::move(recorder);
}
