#include "app/storage/package/ProjectBundleIO.h"

#include "app/model/project/ProjectBundleError.h"
#include "app/model/project/ProjectDocument.h"
#include "app/storage/package/ProjectBundleLoadFailure.h"
#include "platform/defaults/DefaultsReading.h"
#include "platform/log/ElapsedTimer.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace kestrovane::ProjectBundleIO {

namespace {

// The load's whole duration, logged when it ends however it ends.
class LoadInterval {
public:
    ~LoadInterval()
    {
        Log("Performance").debug("ProjectBundleLoad", { publicField("milliseconds", m_timer.elapsedMilliseconds()) });
    }

private:
    ElapsedTimer m_timer;
};

class NoPreferences final : public DefaultsReading {
public:
    std::optional<DefaultsValue> value(std::string_view) const override { return std::nullopt; }
};

// The refusal stands; the person reads which entry is at fault where one can be named.
ProjectBundleError explainedRefusal(const Url& bundleURL, const DefaultsReading& preferences)
{
    return ProjectBundleLoadFailure::explained(bundleURL, preferences).value_or(ProjectBundleError::invalidProjectBundle());
}

bool passesLoadUnchanged(const ProjectBundleError& error)
{
    using Kind = ProjectBundleError::Kind;
    return error.isVersionError() || error.kind() == Kind::missingMedia || error.kind() == Kind::iCloudOffloaded
        || error.kind() == Kind::invalidProjectBundle;
}

}

const UniformType& projectUTType()
{
    static const UniformType type { "com.kestrovane.project", "kestrovane" };
    return type;
}

bool hasProjectPackageExtension(const Url& url)
{
    const auto extension = url.pathExtension();
    const auto& expected = projectUTType().filenameExtension;
    return extension.size() == expected.size() && std::equal(extension.begin(), extension.end(), expected.begin(), [](char given, char wanted) {
        return (given >= 'A' && given <= 'Z' ? static_cast<char>(given - 'A' + 'a') : given) == wanted;
    });
}

const DefaultsReading& proofReadPreferences()
{
    static const NoPreferences none;
    return none;
}

ProjectBundleDescriptorIO::ReferenceSet managedReferences(const Project& project)
{
    ProjectBundleDescriptorIO::ReferenceSet references;
    for (const auto& reference : project.mediaFieldReferences())
        references.insert(ProjectBundleManagedURLPolicy::reference(reference));
    return references;
}

std::pair<ProjectDocument, ProjectBundleSourceProvenance> securelyLoadProjectDocument(const Url& bundleURL,
    const std::optional<std::string>& expectedProjectData, const DefaultsReading& preferences, FileSystem& fileSystem)
{
    std::optional<ProjectDocument> document;
    auto provenance = ProjectBundleDescriptorIO::readBundle(bundleURL, [&](const std::string& bytes) {
        if (expectedProjectData && bytes != *expectedProjectData)
            throw ProjectBundleError::invalidSaveDestination();
        document = ProjectDocument::decodeText(bytes, preferences);
        return managedReferences(document->project);
    }, fileSystem);

    document->project.rewriteMediaFields([&](const ProjectMediaReference& field) {
        auto reference = ProjectBundleManagedURLPolicy::reference(field);
        return provenance.bundleURL.appendingPathComponent(reference.directoryName).appendingPathComponent(reference.fileName);
    });
    document->project.bundleSourceProvenance = std::make_shared<const ProjectBundleSourceProvenance>(provenance);
    return { std::move(*document), std::move(provenance) };
}

ProjectDocument load(const Url& bundleURL, const DefaultsReading& preferences, FileSystem& fileSystem)
{
    LoadInterval interval;
    if (isICloudOffloaded(bundleURL.appendingPathComponent(ProjectBundleDescriptorIO::projectFileName)))
        throw ProjectBundleError::iCloudOffloaded(bundleURL.lastPathComponent());
    try {
        auto document = securelyLoadProjectDocument(bundleURL, std::nullopt, preferences, fileSystem).first;
        Log("ProjectBundleIO").info("Loaded project bundle from", { privateField("name", bundleURL.lastPathComponent()) });
        return document;
    } catch (const ProjectBundleError& error) {
        if (passesLoadUnchanged(error))
            throw;
        throw explainedRefusal(bundleURL, preferences);
    } catch (const std::exception&) {
        throw explainedRefusal(bundleURL, preferences);
    }
}

bool isICloudOffloaded(const Url& url)
{
    auto local = url.localFilePath();
    if (!local || local->find('\0') != std::string::npos)
        return false;
    auto path = std::move(*local);
    while (path.size() > 1 && path.ends_with('/'))
        path.pop_back();
    auto slash = path.rfind('/');
    auto folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    auto placeholder = folder + "." + path.substr(slash == std::string::npos ? 0 : slash + 1) + ".icloud";
    struct stat status {};
    return ::stat(placeholder.c_str(), &status) == 0;
}

Url relativeURL(const std::string& path)
{
    return Url::relativePath(path);
}

Url resolveURL(const Url& reference, const Url& bundleURL)
{
    if (reference.scheme() == "file")
        return reference;
    auto text = Url::strictlyPercentDecoded(reference.string()).value_or(reference.string());
    return bundleURL.appendingPathComponent(text);
}

std::string saveOutcomeUnknownDescription(const Url& destination, const std::optional<Url>& recovery)
{
    return ProjectBundleError::saveOutcomeUnknownText(destination, recovery);
}

}
