#include "app/setup/AppInstallFileOperator.h"

#include "app/setup/AppInstallTreeCopy.h"
#include "platform/error/CancellationError.h"
#include "platform/fs/FileDescriptor.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PathResolution.h"
#include "platform/uuid/Uuid.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kestrovane::AppInstallFileOperator {

namespace {

using Kind = Failure::Kind;

// By Kind.
constexpr std::array<const char*, 5> failureCodes {
    "setup.installCopy.publishFailed",
    "setup.installCopy.sourceChanged",
    "setup.installCopy.destinationChanged",
    "setup.installCopy.invalidSignature",
    "setup.installCopy.unsafeDirectory",
};

constexpr std::string_view stagingPrefix = ".kestrovane-install-";

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const Identity&) const = default;
};

std::optional<Identity> identityAt(int folder, const char* path)
{
    struct stat status {};
    if (::fstatat(folder, path, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return Identity { status.st_dev, status.st_ino };
}

// The destination's folder, opened once: every later step works relative to this descriptor, and the
// staging folder is remembered by identity so that clean-up never reaches into a folder swapped in.
class StagingArea {
public:
    StagingArea(std::string parentPath, FileDescriptor parent, Identity parentIdentity)
        : m_parentPath(std::move(parentPath))
        , m_parent(std::move(parent))
        , m_parentIdentity(parentIdentity)
    {
    }
    StagingArea(const StagingArea&) = delete;
    StagingArea& operator=(const StagingArea&) = delete;

    ~StagingArea()
    {
        if (!m_staging || !parentStillInPlace() || identityAt(m_parent.get(), m_name.c_str()) != m_staging)
            return;
        try {
            FileSystem::real().removeTreeNoFollow(m_parent.get(), m_name);
        } catch (const std::exception&) {
            // What could not be removed stays; the copy's own result is what the caller hears about.
        }
    }

    void create()
    {
        m_name = std::string(stagingPrefix) + Uuid::random().string();
        if (::mkdirat(m_parent.get(), m_name.c_str(), 0700) != 0)
            throw Failure(Kind::unsafeDirectory);
        m_staging = identityAt(m_parent.get(), m_name.c_str());
        if (!m_staging)
            throw Failure(Kind::unsafeDirectory);
    }

    // The staging folder, opened without following a link and checked to be the one made here.
    FileDescriptor openStaging() const
    {
        FileDescriptor folder(::openat(m_parent.get(), m_name.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
        struct stat status {};
        if (!folder || ::fstat(folder.get(), &status) != 0 || Identity { status.st_dev, status.st_ino } != m_staging)
            throw Failure(Kind::unsafeDirectory);
        return folder;
    }

    bool parentStillInPlace() const { return identityAt(AT_FDCWD, m_parentPath.c_str()) == m_parentIdentity; }
    int parent() const { return m_parent.get(); }
    const std::string& name() const { return m_name; }

private:
    std::string m_parentPath;
    FileDescriptor m_parent;
    Identity m_parentIdentity;
    std::string m_name;
    std::optional<Identity> m_staging;
};

struct Plan {
    std::string source;
    std::string parent;
    std::string finalName;
};

// Refuses, before anything is created, a destination that is the source itself, one whose folder is
// reached through a link, or one not named as an install tree.
Plan plan(const Url& from, const Url& to)
{
    const auto source = from.localFilePath();
    const auto destination = to.localFilePath();
    if (!source || !destination || !source->starts_with('/') || !destination->starts_with('/'))
        throw Failure(Kind::unsafeDirectory);
    const auto standardizedDestination = standardizedFilePath(*destination);
    const auto slash = standardizedDestination.find_last_of('/');
    Plan result {
        .source = standardizedFilePath(*source),
        .parent = slash == 0 ? "/" : standardizedDestination.substr(0, slash),
        .finalName = standardizedDestination.substr(slash + 1),
    };
    if (symlinkResolvedFilePath(result.parent) != result.parent || result.source == standardizedDestination
        || result.finalName.empty() || to.pathExtension() != "app")
        throw Failure(Kind::unsafeDirectory);
    return result;
}

StagingArea openParent(const std::string& parentPath)
{
    FileDescriptor parent(::open(parentPath.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    if (!parent || ::fstat(parent.get(), &status) != 0 || (status.st_mode & S_IWOTH) != 0)
        throw Failure(Kind::unsafeDirectory);
    return StagingArea(parentPath, std::move(parent), { status.st_dev, status.st_ino });
}

}

Failure::Failure(Kind kind, std::int32_t errorNumber)
    : Error(failureCodes.at(static_cast<std::size_t>(kind)), {})
    , kind(kind)
    , errorNumber(errorNumber)
{
}

Url install(const AppInstallProbe::Snapshot& snapshot, const Url& destination, std::stop_token stop,
    const AppInstallProbe::SystemTables& tables, std::string_view publicKeyPem)
{
    CancellationError::throwIfRequested(stop);
    const auto current = AppInstallProbe::inspect(snapshot.source.bundleURL, snapshot.roots.homeDirectory, snapshot.roots.locations, tables);
    const auto& source = current.source;
    if (!current.verifiedDistributionImage || source.resolvedBundleURL != snapshot.source.resolvedBundleURL
        || source.identity != snapshot.source.identity)
        throw Failure(Kind::sourceChanged);
    if (current.destination.kind() != AppInstallLocation::Destination::Kind::available || current.destination.url() != destination)
        throw Failure(Kind::destinationChanged);
    const auto sourceSignature = signature(source.resolvedBundleURL, publicKeyPem, InstallTreeManifest::Unlisted::refusedAnywhere);
    return copyExclusively(source.resolvedBundleURL, destination, sameTreeAs(source.identity, sourceSignature, publicKeyPem), stop);
}

Verification sameTreeAs(std::optional<AppInstallLocation::Identity> identity, std::vector<std::uint8_t> sourceSignature,
    std::string_view publicKeyPem)
{
    return [identity = std::move(identity), sourceSignature = std::move(sourceSignature), key = std::string(publicKeyPem)](const Url& staged) {
        if (AppInstallProbe::identity(staged) != identity || signature(staged, key, InstallTreeManifest::Unlisted::refusedAnywhere) != sourceSignature)
            throw Failure(Kind::invalidSignature);
    };
}

Url copyExclusively(const Url& from, const Url& to, const Verification& verify, std::stop_token stop)
{
    const auto steps = plan(from, to);
    auto area = openParent(steps.parent);
    area.create();
    CancellationError::throwIfRequested(stop);

    AppInstallTreeCopy::copy(steps.source, area.openStaging().get(), steps.finalName);
    verify(Url::fileUrl(steps.parent + "/" + area.name() + "/" + steps.finalName));
    CancellationError::throwIfRequested(stop);

    if (!area.parentStillInPlace())
        throw Failure(Kind::destinationChanged);
    const auto staged = area.name() + "/" + steps.finalName;
    if (::renameat2(area.parent(), staged.c_str(), area.parent(), steps.finalName.c_str(), RENAME_NOREPLACE) != 0)
        throw Failure(Kind::publishFailed, errno);
    return to;
}

std::vector<std::uint8_t> signature(const Url& at, std::string_view publicKeyPem, InstallTreeManifest::Unlisted unlisted)
{
    const auto path = at.localFilePath();
    if (!path)
        throw Failure(Kind::invalidSignature);
    try {
        return InstallTreeManifest::verify(*path, publicKeyPem, unlisted).uniqueIdentifier;
    } catch (const InstallTreeError&) {
        throw Failure(Kind::invalidSignature);
    }
}

}
