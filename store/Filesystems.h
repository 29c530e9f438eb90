#pragma once

#include <QString>
#include <functional>
#include <optional>

// Whether a folder lives on a filesystem served over the network (NFS, SMB or
// CIFS, or one in user space such as sshfs), as school networks keep their
// pupils' home folders. SQLite's WAL mode needs memory shared between the
// processes of one machine beside the file, which such filesystems cannot
// give; a file there keeps a rollback journal instead.
bool IsOnNetworkFilesystem(const QString& folder);

// The filesystem type (statfs's f_type) of a folder, or nothing when it
// cannot be told. Tests report a type of their choice; nullptr restores the
// real look-up.
std::optional<long> FilesystemTypeOf(const QString& folder);
void SetFilesystemTypeForTesting(std::function<std::optional<long>(const QString& folder)> fake);

// The magic numbers of the network filesystems, from the kernel's headers.
namespace FilesystemMagic {
inline constexpr long Nfs = 0x6969;
inline constexpr long Smb = 0x517B;
inline constexpr long Cifs = 0xFF534D42;
inline constexpr long Smb2 = 0xFE534D42;
inline constexpr long Fuse = 0x65735546;
inline constexpr long Ext4 = 0xEF53;
inline constexpr long Tmpfs = 0x01021994;
} // namespace FilesystemMagic
