#include "app/storage/package/ProjectDocumentLoad.h"

#include "app/storage/package/EditDraftOpenedBundleStampCapture.h"
#include "app/storage/package/ProjectBundleIO.h"
#include "platform/fs/PathResolution.h"
#include "platform/fs/PosixError.h"

#include <fcntl.h>

namespace kestrovane::ProjectBundleIO {

namespace {

// A link in the package's own place is a shortcut someone made to it, so it is followed, once, here:
// from then on the real package is read as any other, its entries' links still refused, and its
// version is recorded under its real path, where later comparisons will look for it. An entry that
// cannot be examined is left to the read, which refuses it with the usual error.
Url packageBehindLink(const Url& bundleURL, FileSystem& fileSystem)
{
    auto local = bundleURL.localFilePath();
    if (!local || local->find('\0') != std::string::npos)
        return bundleURL;
    std::string path = standardizedFilePath(*local);
    // With a trailing slash the status would follow the link it is meant to notice.
    while (path.size() > 1 && path.ends_with('/'))
        path.pop_back();
    try {
        auto status = fileSystem.statusAtIfPresent(AT_FDCWD, path);
        if (!status || !status->isSymbolicLink())
            return bundleURL;
    } catch (const PosixError&) {
        return bundleURL;
    }
    return Url::fileUrl(symlinkResolvedFilePath(path));
}

}

ProjectDocument loadProjectDocument(const Url& bundleURL, const DefaultsReading& preferences, FileSystem& fileSystem)
{
    const Url packageURL = packageBehindLink(bundleURL, fileSystem);
    auto before = EditDraftOpenedBundleStampCapture::capture(packageURL, fileSystem);
    auto document = load(packageURL, preferences, fileSystem);
    auto after = EditDraftOpenedBundleStampCapture::capture(packageURL, fileSystem);
    if (before && after && *before == *after)
        document.openedVersion = ProjectDocument::OpenedVersion { packageURL, *after };
    else
        document.openedVersion.reset();
    return document;
}

}
