#include "app/storage/package/ProjectBundleSaveCopies.h"

#include "app/model/project/Project.h"
#include "app/model/project/ProjectBundleError.h"
#include "app/model/project/ProjectDocument.h"
#include "app/storage/package/ProjectBundleDescriptorIO.h"
#include "platform/text/UnicodeScalars.h"

#include <algorithm>
#include <set>

namespace kestrovane {

namespace {

using Role = ProjectMediaReference::Role;

std::string managedDirectory(Role role)
{
    return role == Role::customBackground ? ProjectBundleDescriptorIO::backgroundsDirectoryName
                                          : ProjectBundleDescriptorIO::mediaDirectoryName;
}

Url packageRelative(const std::string& directory, const std::string& fileName)
{
    return ProjectBundleIO::relativeURL(directory + "/" + fileName);
}

constexpr const char* screenshotFileName = "screenshot.png";

}

ProjectBundleSaveCopies::ProjectBundleSaveCopies(Context context)
    : m_context(std::move(context))
{
}

std::string ProjectBundleSaveCopies::safeCopyName(const std::string& sourceName)
{
    auto name = UnicodeScalars::repaired(sourceName);
    std::replace(name.begin(), name.end(), '\\', '_');
    return name;
}

Url ProjectBundleSaveCopies::copyIntoBundle(const ProjectMediaReference& reference)
{
    auto directory = managedDirectory(reference.role);
    auto sourcePath = reference.url.standardizedPath();
    if (auto folder = m_copiedFiles.find(directory); folder != m_copiedFiles.end()) {
        if (auto copied = folder->second.find(sourcePath); copied != folder->second.end())
            return copied->second;
    }
    auto proposed = m_context.temporaryBundleURL.appendingPathComponent(directory).appendingPathComponent(
        safeCopyName(reference.url.lastPathComponent()));
    static const ProjectBundleIO::AssetReadLeases noLeases;
    auto copy = ProjectBundleIO::copyManagedInput(m_context.provenance.get(), reference.url, proposed,
        m_context.bundleAssetReadLeasesByPath ? *m_context.bundleAssetReadLeasesByPath : noLeases, m_context.permitsManagedCloning,
        *m_context.fileSystem);
    auto result = packageRelative(directory, copy.lastPathComponent());
    m_copiedFiles[directory].emplace(sourcePath, result);
    return result;
}

std::optional<Url> ProjectBundleSaveCopies::copiedBackground(const Url& url) const
{
    if (auto found = m_backgroundCopies.find(url.standardizedPath()); found != m_backgroundCopies.end())
        return found->second;
    return std::nullopt;
}

void ProjectBundleSaveCopies::rewriteMedia(ProjectDocument& document, const QImage* sourceImage)
{
    auto& project = document.project;
    if (project.mediaKind == MediaKind::screenshot && document.editorState.screenshotImageModified) {
        if (!sourceImage)
            throw ProjectBundleError::imageWriteFailed();
        auto destination = m_context.temporaryBundleURL.appendingPathComponent(ProjectBundleDescriptorIO::mediaDirectoryName)
                               .appendingPathComponent(screenshotFileName);
        auto written = ProjectBundleIO::writeCGImageAsPNG(*sourceImage, destination, *m_context.recoveryDefaults, m_context.lease,
            *m_context.fileSystem);
        auto relative = packageRelative(ProjectBundleDescriptorIO::mediaDirectoryName, written.lastPathComponent());
        project.sourceImageURL = relative;
        project.sourceVideoURL = relative;
        return;
    }
    // The legacy still counts: a screenshot whose image sits only in the video field is still copied,
    // and then names its copy in both fields.
    auto references = project.mediaReferences(true);
    if (!references.empty() && references.front().role != Role::customBackground) {
        auto primary = references.front();
        auto copied = copyIntoBundle(primary);
        project.sourceVideoURL = copied;
        if (primary.role == Role::sourceImage)
            project.sourceImageURL = copied;
    }
    if (project.mediaKind == MediaKind::video && project.sourceImageURL)
        project.sourceImageURL = copyIntoBundle({ Role::sourceImage, *project.sourceImageURL });
}

void ProjectBundleSaveCopies::rewriteBackgrounds(Project& project)
{
    for (const auto& reference : project.customBackgroundReferences())
        m_backgroundCopies[reference.url.standardizedPath()] = copyIntoBundle(reference);

    auto note = [&](const Url& url) {
        auto key = url.standardizedFileUrl();
        if (auto copy = copiedBackground(url))
            m_backgroundMap.insert_or_assign(key, *copy);
        else
            m_backgroundMap.erase(key);
    };
    if (project.look.canvasCustomBackgroundURL)
        note(*project.look.canvasCustomBackgroundURL);
    for (const auto& url : project.look.canvasCustomBackgroundURLs)
        note(url);

    std::set<std::string> listedPaths;
    std::vector<Url> copies;
    copies.reserve(project.look.canvasCustomBackgroundURLs.size() + 1);
    for (const auto& url : project.look.canvasCustomBackgroundURLs) {
        listedPaths.insert(url.standardizedPath());
        if (auto copy = copiedBackground(url))
            copies.push_back(*copy);
    }
    project.look.canvasCustomBackgroundURLs = std::move(copies);
    if (project.look.canvasCustomBackgroundURL) {
        if (auto copy = copiedBackground(*project.look.canvasCustomBackgroundURL)) {
            if (!listedPaths.contains(project.look.canvasCustomBackgroundURL->standardizedPath()))
                project.look.canvasCustomBackgroundURLs.push_back(*copy);
            project.look.canvasCustomBackgroundURL = *copy;
        }
    }
}

}
