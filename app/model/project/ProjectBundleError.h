#pragma once

#include "platform/error/Error.h"
#include "platform/error/ErrorIdentity.h"
#include "platform/fs/Url.h"
#include "platform/json/EnumRawValues.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// The project package layer's own failures. The order of the kinds is part of the type: the first
// three are the version group ("this project is newer than this build"), which callers test as one.
class ProjectBundleError : public Error, public IdentifiedError {
public:
    // The domain of the identity; each kind's number is its place in Kind.
    static constexpr std::string_view domain = "projectBundle";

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
    // The payload is the missing file's last path component (at load, the package's own name).
    static ProjectBundleError missingMedia(std::string fileName);
    static ProjectBundleError iCloudOffloaded(std::string fileName);
    static ProjectBundleError unsupportedTopLevelEntry(std::string entryName);
    static ProjectBundleError saveOutcomeUnknown(Url destination, std::optional<Url> recovery);
    static ProjectBundleError imageWriteFailed();
    // What is wrong with an entry of a package that cannot be opened, as the person reads it.
    enum class InvalidEntry { missing, notRegularFile, notAFolder, outsidePackage, unreadable };
    static ProjectBundleError invalidProjectBundle();
    // The same, saying which entry (its path inside the package, or the package's own name, or a
    // reference as the project stores it) and what is wrong with it in a second sentence.
    static ProjectBundleError invalidProjectBundle(std::string entry, InvalidEntry);
    static ProjectBundleError invalidSaveDestination();
    static ProjectBundleError destinationInUse();

    Kind kind() const noexcept { return m_kind; }
    bool isVersionError() const noexcept;
    ErrorIdentity identity() const override { return { std::string(domain), static_cast<std::int64_t>(m_kind) }; }

    // The payloads; each is present or meaningful only for its kinds.
    std::optional<std::int64_t> version() const noexcept { return m_version; }
    const std::string& name() const noexcept { return m_name; }
    const Url& destination() const noexcept { return m_destination; }
    const std::optional<Url>& recovery() const noexcept { return m_recovery; }
    const std::optional<InvalidEntry>& invalidEntry() const noexcept { return m_invalidEntry; }

    // The user text, looked up for the current locale each time it is asked for.
    std::string errorDescription() const;

    // The text of a save whose outcome could not be verified, with the decoded paths of both URLs.
    static std::string saveOutcomeUnknownText(const Url& destination, const std::optional<Url>& recovery);

    bool operator==(const ProjectBundleError& other) const
    {
        return m_kind == other.m_kind && m_version == other.m_version && m_name == other.m_name
            && m_destination == other.m_destination && m_recovery == other.m_recovery && m_invalidEntry == other.m_invalidEntry;
    }

private:
    ProjectBundleError(Kind, std::optional<std::int64_t> version, std::string name, Url destination = {},
        std::optional<Url> recovery = {}, std::optional<InvalidEntry> = std::nullopt);
    static std::string describe(Kind, const std::string& name, const Url& destination, const std::optional<Url>& recovery,
        const std::optional<InvalidEntry>&);

    Kind m_kind;
    std::optional<std::int64_t> m_version;
    std::string m_name;
    Url m_destination;
    std::optional<Url> m_recovery;
    std::optional<InvalidEntry> m_invalidEntry;
};

// True when the exception is a ProjectBundleError of the given kind.
bool isProjectBundleError(const std::exception&, ProjectBundleError::Kind);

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
