#pragma once

#include "app/model/project/ProjectBundleSourceProvenance.h"
#include "app/storage/package/ProjectBundleSaveCopies.h"
#include "app/storage/package/ProjectBundleSaveDestination.h"

#include <optional>

namespace kestrovane::ProjectBundleIO {

// Where everything a save wrote lives in the installed package.
struct SavedBundleURLs {
    ValidatedProjectBundleVersion validatedVersion;
    Url sourceVideoURL;
    std::optional<Url> sourceImageURL;
    ProjectBundleSourceProvenance bundleSourceProvenance;
    // Each input now in the package, by its URL before the save (standardized), to its installed URL.
    UrlMap managedAssetURLBySource;
    UrlMap customBackgroundURLBySource;

    bool operator==(const SavedBundleURLs&) const = default;
};

}
