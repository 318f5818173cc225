#include "app/storage/package/EditDraftOpenedBundleStampCapture.h"

#include "platform/fs/PosixError.h"

#include <fcntl.h>
#include <string>

namespace kestrovane::EditDraftOpenedBundleStampCapture {

namespace {

// Whatever keeps the entry from being examined gives none, as a missing entry does.
std::optional<FileSnapshot> snapshotWithoutFollowing(const std::string& path, FileSystem& fileSystem)
{
    try {
        auto status = fileSystem.statusAtIfPresent(AT_FDCWD, path);
        if (!status)
            return std::nullopt;
        return FileSnapshot::from(*status);
    } catch (const PosixError&) {
        return std::nullopt;
    }
}

}

std::optional<EditDraftOpenedBundleStamp> capture(const Url& bundleURL, FileSystem& fileSystem)
{
    auto local = bundleURL.localFilePath();
    if (!local)
        return std::nullopt;
    const std::string& bundlePath = *local;
    auto bundle = snapshotWithoutFollowing(bundlePath, fileSystem);
    if (!bundle || !bundle->isDirectory())
        return std::nullopt;
    auto project = snapshotWithoutFollowing(bundlePath + (bundlePath.back() == '/' ? "" : "/") + "project.json", fileSystem);
    if (!project || !project->isRegularFile())
        return std::nullopt;
    return EditDraftOpenedBundleStamp { *bundle, *project };
}

}
