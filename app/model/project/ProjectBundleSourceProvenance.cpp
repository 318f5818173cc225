#include "app/model/project/ProjectBundleSourceProvenance.h"

#include "platform/text/TextOrder.h"

#include <algorithm>

namespace kestrovane {

std::string ProjectBundleSourceProvenance::canonicalAssetPath(const Url& bundleURL, const std::string& directoryName,
    const std::string& fileName)
{
    std::string path = bundleURL.standardizedPath();
    if (!path.ends_with('/'))
        path += '/';
    return path + directoryName + "/" + fileName;
}

std::optional<ProjectBundleSourceProvenance::Asset> ProjectBundleSourceProvenance::asset(const Url& url) const
{
    auto found = assetsByCanonicalPath.find(url.standardizedPath());
    if (found == assetsByCanonicalPath.end())
        return std::nullopt;
    return found->second;
}

std::vector<ProjectBundleSourceProvenance::Asset> ProjectBundleSourceProvenance::allAssets() const
{
    std::vector<Asset> assets;
    assets.reserve(assetsByCanonicalPath.size());
    for (const auto& [path, asset] : assetsByCanonicalPath)
        assets.push_back(asset);
    std::sort(assets.begin(), assets.end(), [](const Asset& left, const Asset& right) {
        return textOrderLess(left.directoryName + "/" + left.fileName, right.directoryName + "/" + right.fileName);
    });
    return assets;
}

}
