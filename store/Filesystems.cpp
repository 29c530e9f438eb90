/*
 * Finds a folder's filesystem type with statfs, or with a function a test installs in its place,
 * and checks that type against the network filesystems' magic numbers. A folder whose type cannot
 * be read counts as not on the network.
 */
#include "Filesystems.h"

#include <QFile>
#include <sys/vfs.h>

namespace {
// Empty until a test installs one; while it is set, statfs is never called.
std::function<std::optional<long>(const QString&)> Fake;
}

void SetFilesystemTypeForTesting(std::function<std::optional<long>(const QString& folder)> fake) {
    Fake = std::move(fake);
}

std::optional<long> FilesystemTypeOf(const QString& folder) {
    if (Fake)
        return Fake(folder);
    struct statfs info {};
    if (statfs(QFile::encodeName(folder).constData(), &info) != 0)
        return std::nullopt;
    // f_type is signed on some ABIs: CIFS's magic number has its top bit set.
    return long(static_cast<unsigned int>(info.f_type));
}

bool IsOnNetworkFilesystem(const QString& folder) {
    const std::optional<long> type = FilesystemTypeOf(folder);
    if (!type)
        return false;
    using namespace FilesystemMagic;
    return *type == Nfs || *type == Smb || *type == Cifs || *type == Smb2 || *type == Fuse;
}
