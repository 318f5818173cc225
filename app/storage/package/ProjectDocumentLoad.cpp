#include "app/storage/package/ProjectDocumentLoad.h"

#include "app/storage/package/EditDraftOpenedBundleStampCapture.h"
#include "app/storage/package/ProjectBundleIO.h"

namespace kestrovane::ProjectBundleIO {

ProjectDocument loadProjectDocument(const Url& bundleURL, const DefaultsReading& preferences, FileSystem& fileSystem)
{
    auto before = EditDraftOpenedBundleStampCapture::capture(bundleURL, fileSystem);
    auto document = load(bundleURL, preferences, fileSystem);
    auto after = EditDraftOpenedBundleStampCapture::capture(bundleURL, fileSystem);
    if (before && after && *before == *after)
        document.openedVersion = ProjectDocument::OpenedVersion { bundleURL, *after };
    else
        document.openedVersion.reset();
    return document;
}

}
