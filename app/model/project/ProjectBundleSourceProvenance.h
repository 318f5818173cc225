#pragma once

#include "app/model/project/ProjectBundleDescriptorSnapshot.h"
#include "platform/fs/Url.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// What a load of a project package saw: the stamps of the package root, of its managed directories
// and of every managed asset the project references, so that later steps can prove they copy or keep
// exactly those files.
struct ProjectBundleSourceProvenance {
    struct Asset {
        std::string directoryName; // "media" or "backgrounds"
        std::string fileName;
        ProjectBundleDescriptorSnapshot snapshot;
        // The file's content generation where the file system could tell it at read time.
        std::optional<std::uint32_t> dataGeneration;

        bool operator==(const Asset&) const = default;
    };

    Url bundleURL;
    ProjectBundleDescriptorSnapshot rootSnapshot;
    std::map<std::string, ProjectBundleDescriptorSnapshot> directorySnapshots; // by directory name
    std::map<std::string, Asset> assetsByCanonicalPath;

    // The key of an asset: the standardized path of the package, the directory and the file name.
    static std::string canonicalAssetPath(const Url& bundleURL, const std::string& directoryName, const std::string& fileName);

    // The asset recorded for the file the URL names once standardized (links are not resolved).
    std::optional<Asset> asset(const Url&) const;
    // Every asset, ascending by directory name + "/" + file name in text order.
    std::vector<Asset> allAssets() const;

    bool operator==(const ProjectBundleSourceProvenance&) const = default;
};

}
