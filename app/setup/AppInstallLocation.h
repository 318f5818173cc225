#pragma once

#include "app/setup/AppInstallRoots.h"
#include "platform/fs/Url.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// Where the running install tree lies and where a copy of it would go, as plain values and two pure
// functions over them. The facts come from AppInstallProbe; nothing here touches the file system.
namespace AppInstallLocation {

// Who an install tree is.
struct Identity {
    std::string bundleIdentifier;
    std::string channel;

    bool isKnown() const { return !bundleIdentifier.empty() && !channel.empty(); }
    bool operator==(const Identity&) const = default;
};

enum class VolumeEvidence { verifiedDiskImage, localVolume, externalVolume, unknown };

enum class TranslocationEvidence { updaterReported, suspected, notReported };

// The running install tree.
struct Source {
    Url bundleURL; // standardized
    Url resolvedBundleURL; // standardized, every symbolic link resolved
    std::optional<Identity> identity; // read from the resolved tree
    VolumeEvidence volume = VolumeEvidence::unknown;
    TranslocationEvidence translocation = TranslocationEvidence::notReported;

    bool operator==(const Source&) const = default;
};

enum class RootKind { system, user };

enum class RootAccess { writable, notWritable, notDirectory, unknown };

// What lies in a root under the install tree's own name.
class Occupant {
public:
    enum class Kind { application, absent, sameSource, otherItem, uninspectable };

    static Occupant application(Identity identity) { return Occupant(Kind::application, std::move(identity)); }
    static Occupant absent() { return Occupant(Kind::absent); }
    static Occupant sameSource() { return Occupant(Kind::sameSource); }
    static Occupant otherItem() { return Occupant(Kind::otherItem); }
    static Occupant uninspectable() { return Occupant(Kind::uninspectable); }

    Kind kind() const { return m_kind; }
    // Present exactly for an application.
    const std::optional<Identity>& identity() const { return m_identity; }

    bool operator==(const Occupant&) const = default;

private:
    explicit Occupant(Kind kind, std::optional<Identity> identity = std::nullopt)
        : m_kind(kind)
        , m_identity(std::move(identity))
    {
    }

    Kind m_kind;
    std::optional<Identity> m_identity;
};

// One Applications folder.
struct RootFacts {
    Url resolvedRootURL; // standardized, symbolic links resolved
    RootAccess access = RootAccess::unknown;
    Occupant occupant = Occupant::absent();

    bool operator==(const RootFacts&) const = default;
};

struct Roots {
    Url homeDirectory;
    RootFacts system;
    RootFacts user;
    // Where the system root is; the user root follows from the home folder.
    AppInstallRoots locations = AppInstallRoots::standard();

    bool operator==(const Roots&) const = default;
};

// In order of precedence.
enum class Classification { installed, diskImage, translocated, externalVolume, otherLocation, unknown };

// Why a root cannot take the copy; the last three follow the root's access.
enum class Refusal { aliasedRoot, notWritable, notDirectory, unknownAccess };

struct RejectedRoot {
    RootKind root = RootKind::system;
    Refusal reason = Refusal::unknownAccess;

    bool operator==(const RejectedRoot&) const = default;
};

// Where a copy would be placed.
class Destination {
public:
    enum class Kind {
        available, // a writable root has nothing under the tree's name; the URL is the copy's place
        alreadyInstalled, // the running tree lies inside a root, or a root holds the running tree itself
        existingCompatibleCopy, // a root holds an application of the same identifier and channel
        identityOrChannelConflict, // a root holds an application of another identifier or channel
        occupiedByOtherItem, // a root holds something else under the tree's name
        uninspectable, // a root holds something under the tree's name that could not be examined
        unavailable, // no root can take the copy; one rejection per root, in root order
        unknownSource, // the running tree itself is not usable
    };

    // For the six kinds that carry a location.
    static Destination at(Kind kind, Url url) { return Destination(kind, std::move(url), {}); }
    static Destination unavailable(std::vector<RejectedRoot> rejections)
    {
        return Destination(Kind::unavailable, std::nullopt, std::move(rejections));
    }
    static Destination unknownSource() { return Destination(Kind::unknownSource, std::nullopt, {}); }

    Kind kind() const { return m_kind; }
    const std::optional<Url>& url() const { return m_url; }
    const std::vector<RejectedRoot>& rejections() const { return m_rejections; }

    bool operator==(const Destination&) const = default;

private:
    Destination(Kind kind, std::optional<Url> url, std::vector<RejectedRoot> rejections)
        : m_kind(kind)
        , m_url(std::move(url))
        , m_rejections(std::move(rejections))
    {
    }

    Kind m_kind;
    std::optional<Url> m_url;
    std::vector<RejectedRoot> m_rejections;
};

Classification classify(const Source&, const Roots&);
Destination destination(const Source&, const Roots&);

// A file URL whose path is absolute and whose host is absent, empty or exactly "localhost".
bool validFileURL(const Url&);

}

}
