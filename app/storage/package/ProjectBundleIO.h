#pragma once

#include "app/model/project/ProjectBundleSourceProvenance.h"
#include "app/storage/package/ProjectBundleDescriptorIO.h"
#include "app/storage/package/ProjectBundleManagedURLPolicy.h"
#include "app/storage/package/ProjectBundleSaveDestination.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Url.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QImage;

namespace kestrovane {

class DefaultsReading;
struct Project;
struct ProjectDocument;
class ProjectBundleAssetReadLease;
class SharedRecoveryProcessLease;
class UserDefaults;

// Reading and writing project packages.
namespace ProjectBundleIO {

// The document type of a project package: a directory that open and save dialogs treat as one
// document, told apart by its extension.
struct UniformType {
    std::string identifier;
    std::string filenameExtension;

    bool operator==(const UniformType&) const = default;
};

const UniformType& projectUTType();
// Whether the URL's extension is the project package's, in any ASCII letter case.
bool hasProjectPackageExtension(const Url&);

// Opens a project package for the editor. An undownloaded "project.json" placeholder fails first
// with iCloudOffloaded naming the package; then the secure read. The version errors, missingMedia,
// iCloudOffloaded and invalidProjectBundle reach the caller; every other failure is reported as
// invalidProjectBundle. Nothing on disk changes, whatever fails. `preferences` names a blank project
// as a new one would be named.
ProjectDocument load(const Url& bundleURL, const DefaultsReading& preferences, FileSystem& = FileSystem::real());

// The secure read with the document step: with expected bytes the file must hold exactly them. The
// document comes back with every media field pointing into the package and the provenance stored in
// its project. Errors are not narrowed.
std::pair<ProjectDocument, ProjectBundleSourceProvenance> securelyLoadProjectDocument(const Url& bundleURL,
    const std::optional<std::string>& expectedProjectData, const DefaultsReading& preferences, FileSystem& = FileSystem::real());

// The preferences of a read that only proves a package opens and drops the document: none at all,
// since all they decide in a read is the name of a blank project.
const DefaultsReading& proofReadPreferences();

// The managed files the project's media fields name ("media" for sources, "backgrounds" for
// backgrounds); a field that names no such file fails with invalidSaveDestination.
ProjectBundleDescriptorIO::ReferenceSet managedReferences(const Project&);

// Whether a file that cannot be found is a cloud placeholder not yet downloaded: a hidden
// ".<name>.icloud" beside it. Never fails; a URL naming no local absolute path has none.
bool isICloudOffloaded(const Url&);

// The reference "project.json" stores for a path inside the package, percent-encoded; and such a
// reference made absolute in a package (a file URL stays as it is).
Url relativeURL(const std::string& path);
Url resolveURL(const Url& reference, const Url& bundleURL);

// Writes the screenshot image as a PNG through a private temporary file in the marked replacement
// folder beside the destination, moved into place only when complete and never over an existing
// file. Fails with imageWriteFailed when the image cannot be encoded, else with the file step's
// error; the temporary is removed on every failure. The lease, when given, must be ready before the
// temporary is asked for and before the move.
Url writeCGImageAsPNG(const QImage&, const Url& destination);
Url writeCGImageAsPNG(const QImage&, const Url& destination, UserDefaults& recoveryDefaults, SharedRecoveryProcessLease*,
    FileSystem& = FileSystem::real());

// One asset of an earlier package that the saved document no longer names, copied into the new one.
struct CarriedManagedAsset {
    Url sourceURL;
    ProjectBundleManagedURLPolicy::Reference reference; // the name the copy actually got

    bool operator==(const CarriedManagedAsset&) const = default;
};

using AssetReadLeases = std::map<std::string, std::shared_ptr<ProjectBundleAssetReadLease>>; // by standardized path

// One input copied into a package folder under the target's last component or its first free
// numbered variant: through the held read lease, else through a fresh lease proving the version the
// provenance recorded (cloning only where permitted and recorded), else by a stable copy of a file from
// outside the package. Answers the copy's URL; a source that is gone fails with missingMedia naming it.
Url copyManagedInput(const ProjectBundleSourceProvenance*, const Url& sourceURL, const Url& targetURL,
    const AssetReadLeases& bundleAssetReadLeasesByPath, bool permitsManagedCloning, FileSystem& = FileSystem::real());

// Copies every recorded asset of the earlier package that is not among the excluded standardized
// paths into the new package's folders, backgrounds first, through a held lease, a fresh lease or a
// stable copy. A source that is gone fails with missingMedia naming it.
std::vector<CarriedManagedAsset> carryForwardUnreferencedManagedAssets(const std::optional<ProjectBundleSourceProvenance>&,
    const std::set<std::string>& excludingSourcePaths, const Url& mediaDirectoryURL, const Url& backgroundsDirectoryURL,
    const AssetReadLeases& bundleAssetReadLeasesByPath, bool permitsManagedCloning, FileSystem& = FileSystem::real());

// The text of a save whose result could not be verified: the destination's decoded path and, when
// an earlier package was moved aside, where it is preserved.
std::string saveOutcomeUnknownDescription(const Url& destination, const std::optional<Url>& recovery);

}

}
