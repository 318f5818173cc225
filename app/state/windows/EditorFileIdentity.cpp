#include "app/state/windows/EditorFileIdentity.h"

#include "platform/fs/PathResolution.h"

#include <sys/stat.h>

namespace kestrovane {

std::optional<EditorFileIdentity> EditorFileIdentity::of(const Url& fileURL)
{
    const auto path = fileURL.localFilePath();
    if (!path)
        return std::nullopt;
    struct stat status {};
    if (::stat(symlinkResolvedFilePath(*path).c_str(), &status) != 0)
        return std::nullopt;
    return EditorFileIdentity { static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino) };
}

}
