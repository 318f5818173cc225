#pragma once

#include "app/setup/AppInstallLocation.h"
#include "app/setup/AppInstallRoots.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace kestrovane {

// Reads what the install decisions need from the file system and the mount table, once, into one
// immutable snapshot. It only reads: nothing is created, changed or removed, and every failed query
// becomes a value (unknown evidence, an uninspectable occupant, a missing identity), never an error.
// Calls block on the file system; any thread may make them.
namespace AppInstallProbe {

struct Snapshot {
    AppInstallLocation::Source source;
    AppInstallLocation::Roots roots;
    AppInstallLocation::Classification classification = AppInstallLocation::Classification::unknown;
    AppInstallLocation::Destination destination = AppInstallLocation::Destination::unknownSource();
    // The tree sits at the top of a read-only loop-backed image that carries an "Applications" link
    // to the system root, as a distribution image does.
    bool verifiedDistributionImage = false;

    bool operator==(const Snapshot&) const = default;
};

// Where the kernel's tables are read: a test points them at fixtures.
struct SystemTables {
    std::filesystem::path mountTable = "/proc/self/mountinfo";
    std::filesystem::path sysfs = "/sys";
};

Snapshot inspect(const Url& bundleURL, const Url& home, const AppInstallRoots& roots = AppInstallRoots::standard(),
    const SystemTables& tables = {});
AppInstallLocation::RootFacts rootFacts(const Url& root, const AppInstallLocation::Source&);
// The identifier and channel of the tree's information dictionary; nothing unless both are
// non-empty strings.
std::optional<AppInstallLocation::Identity> identity(const Url& bundle);

enum class DiskImageKind {
    none,
    loopImage, // a loop device with a backing file
    // A squashfs image served by a FUSE process (an AppImage, say). It goes away with the process that
    // serves it, so nothing started from it can rely on it after that process ends.
    fuseImage,
};
DiskImageKind diskImageKind(const Url& volume, const SystemTables& tables = {});
bool isDiskImage(const Url& volume, const SystemTables& tables = {});

}

}
