#include "app/model/project/ProjectBundleError.h"

#include "platform/text/Localizer.h"

#include <iterator>

namespace kestrovane {

namespace {

struct KindText {
    ProjectBundleError::Kind kind;
    const char* format; // "%@" stands for the payload
};

// The texts in the kinds' order. The apostrophes are U+2019 and the quotes U+201C and U+201D.
constexpr KindText kindTexts[] = {
    { ProjectBundleError::Kind::unsupportedVersion,
        "This project was saved by a newer version of Kestrovane. Update the app and try again." },
    { ProjectBundleError::Kind::unsupportedReaderVersion,
        "This project was saved by a newer version of Kestrovane. Update the app and try again." },
    { ProjectBundleError::Kind::unsupportedFormatVersion,
        "This project uses an unsupported project format. Update Kestrovane and try again." },
    { ProjectBundleError::Kind::missingMedia, "Kestrovane couldn\u2019t find %@." },
    { ProjectBundleError::Kind::iCloudOffloaded,
        "%@ is stored in cloud storage and not downloaded. Open it in the file manager to download, then reopen the project." },
    { ProjectBundleError::Kind::unsupportedTopLevelEntry,
        "This project package contains an unsupported item named \u201C%@\u201D. Remove it in the file manager, then save again." },
    { ProjectBundleError::Kind::saveOutcomeUnknown, nullptr },
    { ProjectBundleError::Kind::imageWriteFailed, "The screenshot couldn\u2019t be saved" },
    { ProjectBundleError::Kind::invalidProjectBundle,
        "This project couldn\u2019t be opened because its files or references are invalid." },
    { ProjectBundleError::Kind::invalidSaveDestination,
        "Choose a new location or an existing Kestrovane project." },
    { ProjectBundleError::Kind::destinationInUse,
        "Wait for the current save or export to finish, then try again." },
};

static_assert([] {
    for (std::size_t index = 0; index < std::size(kindTexts); ++index) {
        if (static_cast<std::size_t>(kindTexts[index].kind) != index)
            return false;
    }
    return std::size(kindTexts) == static_cast<std::size_t>(ProjectBundleError::Kind::destinationInUse) + 1;
}());

struct InvalidEntryText {
    ProjectBundleError::InvalidEntry entry;
    const char* format; // "%@" stands for the entry
};

constexpr InvalidEntryText invalidEntryTexts[] = {
    { ProjectBundleError::InvalidEntry::missing, "\u201C%@\u201D is missing." },
    { ProjectBundleError::InvalidEntry::notRegularFile, "\u201C%@\u201D is not a regular file." },
    { ProjectBundleError::InvalidEntry::notAFolder, "\u201C%@\u201D is not a folder." },
    { ProjectBundleError::InvalidEntry::outsidePackage, "\u201C%@\u201D points outside the package." },
    { ProjectBundleError::InvalidEntry::unreadable, "\u201C%@\u201D can\u2019t be read." },
};

static_assert([] {
    for (std::size_t index = 0; index < std::size(invalidEntryTexts); ++index) {
        if (static_cast<std::size_t>(invalidEntryTexts[index].entry) != index)
            return false;
    }
    return std::size(invalidEntryTexts) == static_cast<std::size_t>(ProjectBundleError::InvalidEntry::unreadable) + 1;
}());

const KindText& textOf(ProjectBundleError::Kind kind)
{
    return kindTexts[static_cast<std::size_t>(kind)];
}

std::string codeFor(ProjectBundleError::Kind kind)
{
    return std::string(ProjectBundleError::domain) + "." + std::string(rawValue(kind));
}

}

std::string ProjectBundleError::saveOutcomeUnknownText(const Url& destination, const std::optional<Url>& recovery)
{
    const auto& localizer = Localizer::shared();
    if (!recovery) {
        return fillPlaceholders(
            localizer.localizedString("The project save couldn\u2019t be verified. Check %@ in the file manager before saving again."),
            { destination.path() });
    }
    return fillPlaceholders(localizer.localizedString("The project save couldn\u2019t be verified. Check %@ in the file manager "
                                                      "before saving again. A displaced project was preserved at %@."),
        { destination.path(), recovery->path() });
}

std::string ProjectBundleError::describe(Kind kind, const std::string& name, const Url& destination, const std::optional<Url>& recovery,
    const std::optional<InvalidEntry>& invalidEntry)
{
    if (kind == Kind::saveOutcomeUnknown)
        return saveOutcomeUnknownText(destination, recovery);
    const auto& localizer = Localizer::shared();
    if (invalidEntry) {
        const auto& entryFormat = invalidEntryTexts[static_cast<std::size_t>(*invalidEntry)].format;
        return localizer.localizedString(textOf(kind).format) + " " + fillPlaceholders(localizer.localizedString(entryFormat), { name });
    }
    return fillPlaceholders(localizer.localizedString(textOf(kind).format), { name });
}

ProjectBundleError::ProjectBundleError(Kind kind, std::optional<std::int64_t> version, std::string name, Url destination,
    std::optional<Url> recovery, std::optional<InvalidEntry> invalidEntry)
    : Error(codeFor(kind), describe(kind, name, destination, recovery, invalidEntry))
    , m_kind(kind)
    , m_version(version)
    , m_name(std::move(name))
    , m_destination(std::move(destination))
    , m_recovery(std::move(recovery))
    , m_invalidEntry(invalidEntry)
{
}

std::string ProjectBundleError::errorDescription() const
{
    return describe(m_kind, m_name, m_destination, m_recovery, m_invalidEntry);
}

bool ProjectBundleError::isVersionError() const noexcept
{
    return m_kind <= Kind::unsupportedFormatVersion;
}

ProjectBundleError ProjectBundleError::unsupportedVersion(std::int64_t version)
{
    return ProjectBundleError(Kind::unsupportedVersion, version, {});
}

ProjectBundleError ProjectBundleError::unsupportedReaderVersion(std::int64_t minReaderVersion)
{
    return ProjectBundleError(Kind::unsupportedReaderVersion, minReaderVersion, {});
}

ProjectBundleError ProjectBundleError::unsupportedFormatVersion(std::int64_t formatVersion)
{
    return ProjectBundleError(Kind::unsupportedFormatVersion, formatVersion, {});
}

ProjectBundleError ProjectBundleError::missingMedia(std::string fileName)
{
    return ProjectBundleError(Kind::missingMedia, std::nullopt, std::move(fileName));
}

ProjectBundleError ProjectBundleError::iCloudOffloaded(std::string fileName)
{
    return ProjectBundleError(Kind::iCloudOffloaded, std::nullopt, std::move(fileName));
}

ProjectBundleError ProjectBundleError::unsupportedTopLevelEntry(std::string entryName)
{
    return ProjectBundleError(Kind::unsupportedTopLevelEntry, std::nullopt, std::move(entryName));
}

ProjectBundleError ProjectBundleError::saveOutcomeUnknown(Url destination, std::optional<Url> recovery)
{
    return ProjectBundleError(Kind::saveOutcomeUnknown, std::nullopt, {}, std::move(destination), std::move(recovery));
}

ProjectBundleError ProjectBundleError::imageWriteFailed()
{
    return ProjectBundleError(Kind::imageWriteFailed, std::nullopt, {});
}

ProjectBundleError ProjectBundleError::invalidProjectBundle()
{
    return ProjectBundleError(Kind::invalidProjectBundle, std::nullopt, {});
}

ProjectBundleError ProjectBundleError::invalidProjectBundle(std::string entry, InvalidEntry invalidEntry)
{
    return ProjectBundleError(Kind::invalidProjectBundle, std::nullopt, std::move(entry), {}, std::nullopt, invalidEntry);
}

ProjectBundleError ProjectBundleError::invalidSaveDestination()
{
    return ProjectBundleError(Kind::invalidSaveDestination, std::nullopt, {});
}

ProjectBundleError ProjectBundleError::destinationInUse()
{
    return ProjectBundleError(Kind::destinationInUse, std::nullopt, {});
}

bool isProjectBundleError(const std::exception& error, ProjectBundleError::Kind kind)
{
    const auto* bundleError = dynamic_cast<const ProjectBundleError*>(&error);
    return bundleError && bundleError->kind() == kind;
}

}
