#include "app/setup/AppInstallLocation.h"

#include "platform/fs/PathResolution.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kestrovane::AppInstallLocation {

namespace {

struct Candidate {
    RootKind kind;
    Url url;
    const RootFacts& facts;
};

// Always system first, then user: every pass below relies on that order.
std::array<Candidate, 2> candidates(const Roots& roots)
{
    return { {
        { RootKind::system, roots.locations.systemRoot.standardizedFileUrl(), roots.system },
        { RootKind::user, AppInstallRoots::userRoot(roots.homeDirectory), roots.user },
    } };
}

std::string lowercased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool hasAppExtension(const Url& url)
{
    return lowercased(url.pathExtension()) == "app";
}

bool bundleURLsAreUsable(const Source& source)
{
    return validFileURL(source.bundleURL) && validFileURL(source.resolvedBundleURL) && hasAppExtension(source.bundleURL)
        && hasAppExtension(source.resolvedBundleURL);
}

// A root that is itself a link, or lies below one, names a folder we cannot reason about by path.
bool usableForMatching(const Candidate& candidate)
{
    return validFileURL(candidate.url) && validFileURL(candidate.facts.resolvedRootURL)
        && candidate.url.standardizedPath() == candidate.facts.resolvedRootURL.standardizedPath();
}

// The tree lies inside the root at any depth; the root itself is not inside itself.
bool liesInside(const Url& root, const Url& bundle)
{
    const std::string rootPath = root.standardizedPath();
    const std::string bundlePath = bundle.standardizedPath();
    const auto rootComponents = pathComponents(rootPath);
    const auto bundleComponents = pathComponents(bundlePath);
    return rootComponents.size() < bundleComponents.size()
        && std::equal(rootComponents.begin(), rootComponents.end(), bundleComponents.begin());
}

std::string bundleName(const Source& source)
{
    return source.resolvedBundleURL.lastPathComponent();
}

Url locationIn(const Candidate& candidate, const Source& source)
{
    return candidate.url.appendingPathComponent(bundleName(source));
}

std::optional<Destination> alreadyInside(const Candidate& candidate, const Source& source)
{
    if (liesInside(candidate.url, source.resolvedBundleURL))
        return Destination::at(Destination::Kind::alreadyInstalled, source.resolvedBundleURL.standardizedFileUrl());
    if (candidate.facts.occupant.kind() == Occupant::Kind::sameSource)
        return Destination::at(Destination::Kind::alreadyInstalled, locationIn(candidate, source));
    return std::nullopt;
}

Destination::Kind occupiedKind(const Occupant& occupant, const Identity& source)
{
    using Kind = Destination::Kind;
    switch (occupant.kind()) {
    case Occupant::Kind::sameSource:
        return Kind::alreadyInstalled;
    case Occupant::Kind::otherItem:
        return Kind::occupiedByOtherItem;
    case Occupant::Kind::uninspectable:
    case Occupant::Kind::absent:
        return Kind::uninspectable;
    case Occupant::Kind::application:
        break;
    }
    const Identity& found = *occupant.identity();
    if (!found.isKnown())
        return Kind::uninspectable;
    if (found.bundleIdentifier != source.bundleIdentifier || found.channel != source.channel)
        return Kind::identityOrChannelConflict;
    return Kind::existingCompatibleCopy;
}

Refusal refusalFor(RootAccess access)
{
    switch (access) {
    case RootAccess::notWritable:
        return Refusal::notWritable;
    case RootAccess::notDirectory:
        return Refusal::notDirectory;
    case RootAccess::writable:
    case RootAccess::unknown:
        break;
    }
    return Refusal::unknownAccess;
}

bool takesPartInMatching(const Candidate& candidate)
{
    return usableForMatching(candidate) && candidate.facts.access != RootAccess::notDirectory;
}

}

bool validFileURL(const Url& url)
{
    if (!url.isFileUrl() || !url.path().starts_with('/'))
        return false;
    const auto host = url.host();
    return !host || host->empty() || *host == "localhost";
}

Classification classify(const Source& source, const Roots& roots)
{
    if (!bundleURLsAreUsable(source))
        return Classification::unknown;
    if (source.translocation == TranslocationEvidence::updaterReported)
        return Classification::translocated;
    if (source.translocation == TranslocationEvidence::suspected)
        return Classification::unknown;
    if (source.volume == VolumeEvidence::verifiedDiskImage)
        return Classification::diskImage;
    for (const auto& candidate : candidates(roots)) {
        const bool accessKnown = candidate.facts.access == RootAccess::writable || candidate.facts.access == RootAccess::notWritable;
        if (accessKnown && usableForMatching(candidate) && liesInside(candidate.url, source.resolvedBundleURL))
            return Classification::installed;
    }
    switch (source.volume) {
    case VolumeEvidence::localVolume:
        return Classification::otherLocation;
    case VolumeEvidence::externalVolume:
        return Classification::externalVolume;
    case VolumeEvidence::verifiedDiskImage:
    case VolumeEvidence::unknown:
        break;
    }
    return Classification::unknown;
}

Destination destination(const Source& source, const Roots& roots)
{
    if (!bundleURLsAreUsable(source) || !source.identity || !source.identity->isKnown())
        return Destination::unknownSource();
    const auto all = candidates(roots);

    // The running tree counts as installed before anything else a root holds is looked at.
    for (const auto& candidate : all) {
        if (!takesPartInMatching(candidate))
            continue;
        if (auto found = alreadyInside(candidate, source))
            return *found;
    }
    for (const auto& candidate : all) {
        if (!takesPartInMatching(candidate) || candidate.facts.occupant.kind() == Occupant::Kind::absent)
            continue;
        return Destination::at(occupiedKind(candidate.facts.occupant, *source.identity), locationIn(candidate, source));
    }

    std::vector<RejectedRoot> rejections;
    for (const auto& candidate : all) {
        if (!usableForMatching(candidate))
            rejections.push_back({ candidate.kind, Refusal::aliasedRoot });
        else if (candidate.facts.access == RootAccess::writable)
            return Destination::at(Destination::Kind::available, locationIn(candidate, source));
        else
            rejections.push_back({ candidate.kind, refusalFor(candidate.facts.access) });
    }
    return Destination::unavailable(std::move(rejections));
}

}
