#pragma once

#include "platform/error/Error.h"
#include "platform/json/EnumRawValues.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// The one error in which the project package layer reports its own failures. The first three kinds
// form the version group: any of them means the project is newer than this build.
class ProjectBundleError : public Error {
public:
    enum class Kind {
        unsupportedVersion,
        unsupportedReaderVersion,
        unsupportedFormatVersion,
        missingMedia,
        iCloudOffloaded,
        unsupportedTopLevelEntry,
        saveOutcomeUnknown,
        imageWriteFailed,
        invalidProjectBundle,
        invalidSaveDestination,
        destinationInUse,
    };

    static ProjectBundleError unsupportedVersion(std::int64_t version);
    static ProjectBundleError unsupportedReaderVersion(std::int64_t minReaderVersion);
    static ProjectBundleError unsupportedFormatVersion(std::int64_t formatVersion);
    // The last path component of the file that is missing or not downloaded.
    static ProjectBundleError missingMedia(std::string fileName);
    static ProjectBundleError iCloudOffloaded(std::string fileName);
    static ProjectBundleError unsupportedTopLevelEntry(std::string entryName);
    // File-system paths of the package being saved and, when one was moved aside, where it is kept.
    static ProjectBundleError saveOutcomeUnknown(std::string destinationPath, std::optional<std::string> recoveryPath);
    static ProjectBundleError imageWriteFailed();
    static ProjectBundleError invalidProjectBundle();
    static ProjectBundleError invalidSaveDestination();
    static ProjectBundleError destinationInUse();

    Kind kind() const { return m_kind; }
    bool isVersionError() const { return m_kind <= Kind::unsupportedFormatVersion; }
    // The payload of the version kinds.
    std::optional<std::int64_t> version() const { return m_version; }
    // The name of missingMedia, iCloudOffloaded and unsupportedTopLevelEntry; the destination path of saveOutcomeUnknown.
    const std::string& name() const { return m_name; }
    const std::optional<std::string>& recoveryPath() const { return m_recoveryPath; }

    bool operator==(const ProjectBundleError&) const;

private:
    ProjectBundleError(Kind, std::string message, std::optional<std::int64_t> version = {}, std::string name = {}, std::optional<std::string> recoveryPath = {});

    Kind m_kind;
    std::optional<std::int64_t> m_version;
    std::string m_name;
    std::optional<std::string> m_recoveryPath;
};

template<>
struct EnumRawValues<ProjectBundleError::Kind> {
    using Kind = ProjectBundleError::Kind;
    static constexpr std::string_view typeName = "ProjectBundleError";
    static constexpr RawValueCase<Kind> cases[] = {
        { Kind::unsupportedVersion, "unsupportedVersion" },
        { Kind::unsupportedReaderVersion, "unsupportedReaderVersion" },
        { Kind::unsupportedFormatVersion, "unsupportedFormatVersion" },
        { Kind::missingMedia, "missingMedia" },
        { Kind::iCloudOffloaded, "iCloudOffloaded" },
        { Kind::unsupportedTopLevelEntry, "unsupportedTopLevelEntry" },
        { Kind::saveOutcomeUnknown, "saveOutcomeUnknown" },
        { Kind::imageWriteFailed, "imageWriteFailed" },
        { Kind::invalidProjectBundle, "invalidProjectBundle" },
        { Kind::invalidSaveDestination, "invalidSaveDestination" },
        { Kind::destinationInUse, "destinationInUse" },
    };
};

}
