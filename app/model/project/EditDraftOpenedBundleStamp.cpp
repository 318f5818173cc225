#include "app/model/project/EditDraftOpenedBundleStamp.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace kestrovane {

namespace {

std::optional<struct stat> statusWithoutFollowing(const std::string& path)
{
    struct stat status {};
    if (::fstatat(AT_FDCWD, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return status;
}

}

std::optional<EditDraftOpenedBundleStamp> EditDraftOpenedBundleStamp::read(const Url& bundleURL)
{
    auto local = bundleURL.localFilePath();
    if (!local)
        return std::nullopt;
    const std::string& bundlePath = *local;
    auto bundle = statusWithoutFollowing(bundlePath);
    if (!bundle || !S_ISDIR(bundle->st_mode))
        return std::nullopt;
    auto project = statusWithoutFollowing(bundlePath + (bundlePath.back() == '/' ? "" : "/") + "project.json");
    if (!project || !S_ISREG(project->st_mode))
        return std::nullopt;
    return EditDraftOpenedBundleStamp {
        static_cast<std::uint64_t>(bundle->st_dev),
        static_cast<std::uint64_t>(bundle->st_ino),
        static_cast<std::uint64_t>(project->st_dev),
        static_cast<std::uint64_t>(project->st_ino),
        static_cast<std::int64_t>(project->st_size),
        static_cast<std::int64_t>(project->st_mtim.tv_sec),
        static_cast<std::int64_t>(project->st_mtim.tv_nsec),
    };
}

}
