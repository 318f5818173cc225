#pragma once

#include "app/model/project/ProjectBundleSourceProvenance.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "app/storage/package/ProjectBundleIO.h"
#include "app/storage/package/ProjectBundleSavedBundleURLs.h"
#include "app/storage/package/ProjectSaveRequestSnapshot.h"
#include "platform/uuid/Uuid.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

struct Project;

// What a save queue needs to protect and read-lease the inputs of a save, and to move later queued
// saves and the editor window's protection from the package a save replaced onto the one it
// installed. Pure functions of their arguments, except that leasing opens descriptors.
namespace ProjectSaveInputLeaseHandoff {

// Where the assets of a replaced package live in the package a save installed.
struct BundleInputRebase {
    ProjectBundleSourceProvenance sourceProvenance;
    ProjectBundleSourceProvenance installedProvenance;
    std::map<std::string, Url> installedURLBySourcePath; // by standardized path of each source asset

    bool operator==(const BundleInputRebase&) const = default;
};

// The window's protection after a hand-off, and the leases it supersedes (the caller releases them).
struct Transition {
    std::vector<ExportOutputPathRegistry::ProtectedInputLease> leases;
    std::vector<ExportOutputPathRegistry::ProtectedInputLease> releasedLeases;

    bool operator==(const Transition&) const = default;
};

// One input spec per save input (without the legacy still), in order; duplicates are kept.
std::vector<ExportOutputPathRegistry::ProtectedInputSpec> inputSpecs(const Project&, const Uuid& queueID);

// A read lease on every save input that is an asset of the project's package; nothing without a
// package. The first lease that cannot be opened fails the whole call and closes the ones before it.
ProjectBundleIO::AssetReadLeases bundleAssetReadLeases(const Project&, FileSystem& = FileSystem::real());

// Where a save moved every asset of the package the project came from, read from the save's result;
// nothing without a package, when an installed URL is not an asset of the installed package, when two
// moves of one asset disagree, or when some asset of the old package was not moved.
std::optional<BundleInputRebase> bundleInputRebase(const Project&, const ProjectBundleIO::SavedBundleURLs& saved);

// The request rewritten onto the installed package by the first rebase whose source is the project's
// package; nothing when there is none or it lacks a move the project needs. Keeps the image, the
// generation and the very same lease objects.
std::optional<ProjectSaveRequestSnapshot> rebasedContent(const ProjectSaveRequestSnapshot&,
    const std::vector<BundleInputRebase>& rebases, const Uuid& queueID);

// The rebases a token carries after a save: the save's own first, then each earlier one composed
// with it; an earlier one that does not chain onto it whole is left out.
std::vector<BundleInputRebase> advancedRebases(const std::vector<BundleInputRebase>& previous,
    const std::optional<BundleInputRebase>& through);

// The window's leases with the installed package's leases in place of those on the same paths;
// nothing unless every installed lease is a package lease of this queue.
std::optional<Transition> transition(const std::vector<ExportOutputPathRegistry::ProtectedInputLease>& currentLeases,
    const std::vector<ExportOutputPathRegistry::ProtectedInputLease>& installedBundleLeases, const Uuid& queueID);

}

}
