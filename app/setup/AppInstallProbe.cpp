#include "app/setup/AppInstallProbe.h"

#include "app/setup/AppInstallVolumeFacts.h"
#include "app/storage/bundle/BundleInfoDictionary.h"
#include "platform/fs/PathResolution.h"

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane::AppInstallProbe {

using namespace AppInstallLocation;

namespace {

constexpr std::string_view translocationComponent = "AppTranslocation";

// Links resolved as the kernel meets them, then standardized. A URL that names no local path is only
// standardized: there is nothing on this machine to resolve.
Url resolved(const Url& standardized)
{
    const auto path = standardized.localFilePath();
    return path && path->starts_with('/') ? Url::fileUrl(symlinkResolvedFilePath(*path)) : standardized;
}

bool runsThroughTranslocation(const Url& url)
{
    const auto path = url.standardizedPath();
    const auto components = pathComponents(path);
    return std::find(components.begin(), components.end(), translocationComponent) != components.end();
}

std::optional<std::string> linkTarget(const std::string& path)
{
    char target[PATH_MAX];
    const auto length = ::readlink(path.c_str(), target, sizeof target);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof target)
        return std::nullopt;
    return std::string(target, static_cast<std::size_t>(length));
}

// The layout of a distribution image: the tree at the top of a read-only image, beside a link that
// leads the user to the system root.
bool isDistributionLayout(const Url& resolvedBundle, const AppInstallVolumeFacts& volume, const AppInstallRoots& roots)
{
    const auto bundlePath = resolvedBundle.standardizedPath();
    const auto parent = bundlePath.substr(0, bundlePath.find_last_of('/'));
    const auto volumeRoot = standardizedFilePath(volume.volumeRoot);
    if (!volume.isReadOnly || (parent.empty() ? "/" : parent) != volumeRoot)
        return false;
    const auto link = linkTarget(Url::fileUrl(volumeRoot).appendingPathComponent(AppInstallRoots::imageLinkName).path());
    return link && *link == roots.systemRoot.path();
}

struct VolumeReading {
    VolumeEvidence evidence = VolumeEvidence::unknown;
    bool verifiedDistributionImage = false;
};

VolumeReading readVolume(const Url& standardized, const Url& resolvedBundle, bool suspected, const AppInstallRoots& roots,
    const SystemTables& tables)
{
    const auto path = resolvedBundle.localFilePath();
    const auto volume = path ? AppInstallVolumeFacts::read(*path, tables) : std::nullopt;
    const auto image = volume ? diskImageKind(Url::fileUrl(volume->volumeRoot), tables) : DiskImageKind::none;
    const VolumeEvidence local = volume && volume->isLocal ? VolumeEvidence::localVolume : VolumeEvidence::unknown;
    if (image == DiskImageKind::none)
        return { local, false };
    if (suspected || standardized.standardizedPath() != resolvedBundle.standardizedPath())
        return { VolumeEvidence::verifiedDiskImage, false };
    // A FUSE image ends with the process that serves it, so a copy started from it could not check
    // back on its source after this process quits: it is never offered the copy.
    const bool distribution = image == DiskImageKind::loopImage && isDistributionLayout(resolvedBundle, *volume, roots);
    return { VolumeEvidence::verifiedDiskImage, distribution };
}

bool listingHolds(const std::string& folder, const std::string& name, bool& listed)
{
    DIR* directory = ::opendir(folder.c_str());
    listed = directory != nullptr;
    if (!directory)
        return false;
    bool found = false;
    while (auto* entry = ::readdir(directory)) {
        if (name == entry->d_name) {
            found = true;
            break;
        }
    }
    ::closedir(directory);
    return found;
}

Occupant occupantAt(const Url& candidate, const Source& source, bool rootExists, const std::string& rootPath)
{
    const auto path = candidate.localFilePath();
    struct stat status {};
    if (path && ::lstat(path->c_str(), &status) == 0) {
        if (S_ISLNK(status.st_mode))
            return Occupant::otherItem();
        if (candidate.standardizedPath() == source.resolvedBundleURL.standardizedPath())
            return Occupant::sameSource();
        if (auto found = identity(candidate))
            return Occupant::application(std::move(*found));
        return Occupant::otherItem();
    }
    // The item cannot be examined: the listing tells whether anything stands there at all.
    bool listed = false;
    const bool named = listingHolds(rootPath, candidate.lastPathComponent(), listed);
    if (!listed || named)
        return rootExists ? Occupant::uninspectable() : Occupant::absent();
    return Occupant::absent();
}

}

std::optional<Identity> identity(const Url& bundle)
{
    const auto path = bundle.localFilePath();
    if (!path)
        return std::nullopt;
    const auto dictionary = BundleInfoDictionary::read(BundleInfoDictionary::file(*path));
    auto bundleIdentifier = dictionary.string(BundleInfoDictionary::identifierKey);
    auto channel = dictionary.string(BundleInfoDictionary::distributionChannelKey);
    Identity found { bundleIdentifier.value_or(""), channel.value_or("") };
    if (!found.isKnown())
        return std::nullopt;
    return found;
}

RootFacts rootFacts(const Url& root, const Source& source)
{
    RootFacts facts;
    facts.resolvedRootURL = resolved(root.standardizedFileUrl());

    // The root as passed in: a root that is a link is seen through, so that its access is the
    // folder's; matching refuses such a root by its resolved URL instead.
    const auto rootPath = root.localFilePath().value_or("");
    struct stat status {};
    const bool exists = !rootPath.empty() && ::stat(rootPath.c_str(), &status) == 0;
    if (!exists || !S_ISDIR(status.st_mode))
        facts.access = RootAccess::notDirectory;
    else
        facts.access = ::faccessat(AT_FDCWD, rootPath.c_str(), W_OK, AT_EACCESS) == 0 ? RootAccess::writable : RootAccess::notWritable;

    const auto candidate = root.appendingPathComponent(source.resolvedBundleURL.lastPathComponent());
    facts.occupant = occupantAt(candidate, source, exists, rootPath);
    return facts;
}

Snapshot inspect(const Url& bundleURL, const Url& home, const AppInstallRoots& roots, const SystemTables& tables)
{
    const Url standardized = bundleURL.standardizedFileUrl();
    const Url resolvedBundle = resolved(standardized);
    const bool suspected = runsThroughTranslocation(standardized) || runsThroughTranslocation(resolvedBundle);
    const auto volume = readVolume(standardized, resolvedBundle, suspected, roots, tables);

    Snapshot snapshot;
    snapshot.source = Source {
        .bundleURL = standardized,
        .resolvedBundleURL = resolvedBundle,
        .identity = identity(resolvedBundle),
        .volume = volume.evidence,
        .translocation = suspected ? TranslocationEvidence::suspected : TranslocationEvidence::notReported,
    };
    snapshot.roots = Roots {
        .homeDirectory = home,
        .system = rootFacts(roots.systemRoot, snapshot.source),
        .user = rootFacts(AppInstallRoots::userRoot(home), snapshot.source),
        .locations = roots,
    };
    snapshot.classification = suspected ? Classification::translocated : classify(snapshot.source, snapshot.roots);
    snapshot.destination = destination(snapshot.source, snapshot.roots);
    snapshot.verifiedDistributionImage = volume.verifiedDistributionImage;
    return snapshot;
}

}
