#include "app/state/windows/EditorFileIdentity.h"

#include "platform/fs/PathResolution.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace kestrovane {

std::optional<EditorFileIdentity> EditorFileIdentity::of(const Url& fileURL)
{
    const auto path = fileURL.localFilePath();
    if (!path)
        return std::nullopt;
    struct statx status {};
    if (::statx(AT_FDCWD, symlinkResolvedFilePath(*path).c_str(), 0, STATX_INO | STATX_BTIME, &status) != 0)
        return std::nullopt;
    if (!(status.stx_mask & STATX_INO))
        return std::nullopt;
    EditorFileIdentity identity { static_cast<std::uint64_t>(makedev(status.stx_dev_major, status.stx_dev_minor)), status.stx_ino, std::nullopt };
    if (status.stx_mask & STATX_BTIME)
        identity.birthTime = status.stx_btime.tv_sec * 1'000'000'000LL + status.stx_btime.tv_nsec;
    return identity;
}

}
