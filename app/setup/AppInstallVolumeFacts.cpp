#include "app/setup/AppInstallVolumeFacts.h"

#include "platform/fs/MountTable.h"
#include "platform/fs/PathResolution.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace kestrovane {

namespace {

constexpr std::uint32_t fuseMagic = 0x65735546;

// File systems whose files live on another machine.
constexpr std::array<std::uint32_t, 9> networkMagics = {
    0x6969, // NFS
    0x517B, // SMB
    0xFF534D42, // CIFS
    0xFE534D42, // SMB2
    0x01021997, // 9p
    0x5346414F, // AFS
    0x00C36400, // Ceph
    0x73757245, // Coda
    0x47504653, // GPFS
};

constexpr std::array<std::string_view, 7> networkFuseSubtypes = {
    "sshfs", "rclone", "s3fs", "gcsfuse", "curlftpfs", "gvfsd-fuse", "davfs2",
};

std::string_view fuseSubtype(const MountEntry& mount)
{
    std::string_view type = mount.fileSystemType;
    return type.starts_with("fuse.") ? type.substr(5) : std::string_view();
}

bool isNetworkVolume(std::uint32_t magic, const MountEntry& mount)
{
    if (std::find(networkMagics.begin(), networkMagics.end(), magic) != networkMagics.end())
        return true;
    return magic == fuseMagic
        && std::find(networkFuseSubtypes.begin(), networkFuseSubtypes.end(), fuseSubtype(mount)) != networkFuseSubtypes.end();
}

// A squashfs image begins with "hsqs"; an AppImage is an ELF runtime marked "AI" 2 at byte 8, with
// the squashfs image after it.
bool holdsSquashfsImage(const std::string& source)
{
    if (!source.starts_with('/'))
        return false;
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat status {};
    char head[11] = {};
    const bool read = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::pread(fd, head, sizeof head, 0) == sizeof head;
    ::close(fd);
    if (!read)
        return false;
    const std::string_view bytes(head, sizeof head);
    return bytes.starts_with("hsqs") || (bytes.starts_with("\x7f" "ELF") && bytes.substr(8, 3) == std::string_view("AI\x02", 3));
}

bool isFuseImage(const MountEntry& mount)
{
    const std::string_view type = mount.fileSystemType;
    if (type != "fuse" && !type.starts_with("fuse."))
        return false;
    const auto subtype = fuseSubtype(mount);
    return subtype == "squashfuse" || subtype == "squashfuse_ll" || holdsSquashfsImage(mount.source);
}

}

std::optional<AppInstallVolumeFacts> AppInstallVolumeFacts::read(const std::string& path, const AppInstallProbe::SystemTables& tables)
{
    struct stat status {};
    struct statvfs volume {};
    struct statfs system {};
    if (::stat(path.c_str(), &status) != 0 || ::statvfs(path.c_str(), &volume) != 0 || ::statfs(path.c_str(), &system) != 0)
        return std::nullopt;
    const auto mounts = MountTable::read(tables.mountTable);
    if (!mounts)
        return std::nullopt;
    const auto mount = MountTable::mountHolding(*mounts, path, major(status.st_dev), minor(status.st_dev));
    if (!mount)
        return std::nullopt;
    return AppInstallVolumeFacts {
        .volumeRoot = symlinkResolvedFilePath(mount->mountPoint),
        .isLocal = !isNetworkVolume(static_cast<std::uint32_t>(system.f_type), *mount),
        .isReadOnly = (volume.f_flag & ST_RDONLY) != 0,
    };
}

AppInstallProbe::DiskImageKind AppInstallProbe::diskImageKind(const Url& volume, const SystemTables& tables)
{
    const auto path = volume.localFilePath();
    const auto mounts = path ? MountTable::read(tables.mountTable) : std::nullopt;
    const auto mount = mounts ? MountTable::mountAt(*mounts, *path) : std::nullopt;
    if (!mount)
        return DiskImageKind::none;
    if (isFuseImage(*mount))
        return DiskImageKind::fuseImage;
    if (MountTable::loopBackingFile(mount->major, mount->minor, tables.sysfs))
        return DiskImageKind::loopImage;
    return DiskImageKind::none;
}

bool AppInstallProbe::isDiskImage(const Url& volume, const SystemTables& tables)
{
    return diskImageKind(volume, tables) != DiskImageKind::none;
}

}
