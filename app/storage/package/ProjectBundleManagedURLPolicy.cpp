#include "app/storage/package/ProjectBundleManagedURLPolicy.h"

#include "app/model/project/ProjectBundleError.h"
#include "app/storage/package/ProjectBundleDescriptorIO.h"
#include "app/storage/package/ProjectBundleEntryName.h"

#include <string_view>
#include <vector>

namespace kestrovane::ProjectBundleManagedURLPolicy {

namespace {

[[noreturn]] void reject()
{
    throw ProjectBundleError::invalidSaveDestination();
}

std::string decodedOrReject(std::string_view text)
{
    auto decoded = Url::strictlyPercentDecoded(text);
    if (!decoded)
        reject();
    if (decoded->find_first_of(std::string_view("\\\0", 2)) != std::string::npos)
        reject();
    return *decoded;
}

std::vector<std::string_view> split(std::string_view text, bool keepingEmpty)
{
    std::vector<std::string_view> segments;
    for (;;) {
        auto slash = text.find('/');
        auto segment = text.substr(0, slash);
        if (keepingEmpty || !segment.empty())
            segments.push_back(segment);
        if (slash == std::string_view::npos)
            return segments;
        text.remove_prefix(slash + 1);
    }
}

Reference referenceFromFileUrl(const Url& url, const std::string& expectedDirectory)
{
    // A rootless "file:media/x.png" is relative to no known folder; reading it as the package's own
    // file would be a guess.
    if (!url.localFilePath())
        reject();
    auto encodedPath = url.encodedPath();
    if (url.query() || url.fragment() || encodedPath.ends_with('/'))
        reject();
    auto path = decodedOrReject(encodedPath);
    auto segments = split(path, false);
    if (segments.size() < 2 || segments[segments.size() - 2] != expectedDirectory)
        reject();
    std::string fileName(segments.back());
    validateSingleFileName(fileName);
    return { expectedDirectory, fileName };
}

Reference referenceFromRelativeUrl(const Url& url, const std::string& expectedDirectory)
{
    if (!url.scheme().empty() || url.hasAuthority() || url.query() || url.fragment())
        reject();
    const auto& written = url.string();
    if (written.starts_with('/'))
        reject();
    auto decoded = decodedOrReject(written);
    auto segments = split(decoded, true);
    if (segments.size() != 2 || segments[0] != expectedDirectory)
        reject();
    std::string fileName(segments[1]);
    validateSingleFileName(fileName);
    return { expectedDirectory, fileName };
}

}

Reference reference(const Url& url, const std::string& expectedDirectory)
{
    if (url.isFileUrl())
        return referenceFromFileUrl(url, expectedDirectory);
    return referenceFromRelativeUrl(url, expectedDirectory);
}

Reference reference(const ProjectMediaReference& field)
{
    const bool isBackground = field.role == ProjectMediaReference::Role::customBackground;
    return reference(field.url, isBackground ? ProjectBundleDescriptorIO::backgroundsDirectoryName : ProjectBundleDescriptorIO::mediaDirectoryName);
}

void validateSingleFileName(const std::string& name)
{
    ProjectBundleEntryName::requireSafeSingleName(name);
}

}
