#include "app/model/ProjectBundleError.h"

#include "platform/text/Localizer.h"

namespace kestrovane {

namespace {

std::string localized(std::string_view key)
{
    return Localizer::shared().localizedString(key);
}

// Fills each "%@" of a localized format in turn; the values are never read as formats themselves.
std::string substituted(std::string format, std::initializer_list<std::string_view> values)
{
    std::size_t from = 0;
    for (std::string_view value : values) {
        auto position = format.find("%@", from);
        if (position == std::string::npos)
            break;
        format.replace(position, 2, value);
        from = position + value.size();
    }
    return format;
}

std::string codeFor(ProjectBundleError::Kind kind)
{
    return "projectBundle." + std::string(rawValue(kind));
}

constexpr std::string_view newerVersionText = "This project was saved by a newer version of Kestrovane. Update the app and try again.";

}

ProjectBundleError::ProjectBundleError(Kind kind, std::string message, std::optional<std::int64_t> version, std::string name, std::optional<std::string> recoveryPath)
    : Error(codeFor(kind), std::move(message))
    , m_kind(kind)
    , m_version(version)
    , m_name(std::move(name))
    , m_recoveryPath(std::move(recoveryPath))
{
}

ProjectBundleError ProjectBundleError::unsupportedVersion(std::int64_t version)
{
    return { Kind::unsupportedVersion, localized(newerVersionText), version };
}

ProjectBundleError ProjectBundleError::unsupportedReaderVersion(std::int64_t minReaderVersion)
{
    return { Kind::unsupportedReaderVersion, localized(newerVersionText), minReaderVersion };
}

ProjectBundleError ProjectBundleError::unsupportedFormatVersion(std::int64_t formatVersion)
{
    return { Kind::unsupportedFormatVersion, localized("This project uses an unsupported project format. Update Kestrovane and try again."), formatVersion };
}

ProjectBundleError ProjectBundleError::missingMedia(std::string fileName)
{
    auto message = substituted(localized("Kestrovane couldn\u2019t find %@."), { fileName });
    return { Kind::missingMedia, std::move(message), std::nullopt, std::move(fileName) };
}

ProjectBundleError ProjectBundleError::iCloudOffloaded(std::string fileName)
{
    auto message = substituted(localized("%@ is stored in cloud storage and not downloaded. Open it in the file manager to download, then reopen the project."), { fileName });
    return { Kind::iCloudOffloaded, std::move(message), std::nullopt, std::move(fileName) };
}

ProjectBundleError ProjectBundleError::unsupportedTopLevelEntry(std::string entryName)
{
    auto message = substituted(localized("This project package contains an unsupported item named \u201C%@\u201D. Remove it in the file manager, then save again."), { entryName });
    return { Kind::unsupportedTopLevelEntry, std::move(message), std::nullopt, std::move(entryName) };
}

ProjectBundleError ProjectBundleError::saveOutcomeUnknown(std::string destinationPath, std::optional<std::string> recoveryPath)
{
    std::string message = recoveryPath
        ? substituted(localized("The project save couldn\u2019t be verified. Check %@ in the file manager before saving again. A displaced project was preserved at %@."), { destinationPath, *recoveryPath })
        : substituted(localized("The project save couldn\u2019t be verified. Check %@ in the file manager before saving again."), { destinationPath });
    return { Kind::saveOutcomeUnknown, std::move(message), std::nullopt, std::move(destinationPath), std::move(recoveryPath) };
}

ProjectBundleError ProjectBundleError::imageWriteFailed()
{
    return { Kind::imageWriteFailed, localized("The screenshot couldn\u2019t be saved") };
}

ProjectBundleError ProjectBundleError::invalidProjectBundle()
{
    return { Kind::invalidProjectBundle, localized("This project couldn\u2019t be opened because its files or references are invalid.") };
}

ProjectBundleError ProjectBundleError::invalidSaveDestination()
{
    return { Kind::invalidSaveDestination, localized("Choose a new location or an existing Kestrovane project.") };
}

ProjectBundleError ProjectBundleError::destinationInUse()
{
    return { Kind::destinationInUse, localized("Wait for the current save or export to finish, then try again.") };
}

bool ProjectBundleError::operator==(const ProjectBundleError& other) const
{
    return m_kind == other.m_kind && m_version == other.m_version && m_name == other.m_name && m_recoveryPath == other.m_recoveryPath;
}

}
