#pragma once

#include "app/model/ProjectBundleSourceProvenance.h"
#include "app/storage/ProjectBundleDescriptorIO.h"
#include "app/storage/ProjectBundleManagedURLPolicy.h"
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

struct Project;
struct ProjectDocument;
class ProjectBundleAssetReadLease;

// Reading and writing project packages.
namespace ProjectBundleIO {

// Opens a project package for the editor. An undownloaded "project.json" placeholder fails first
// with iCloudOffloaded naming the package; then the secure read. The version errors, missingMedia,
// iCloudOffloaded and invalidProjectBundle reach the caller; every other failure is reported as
// invalidProjectBundle. Nothing on disk changes, whatever fails.
ProjectDocument load(const Url& bundleURL, const ProjectBundleDescriptorIO::ReadHooks& = {}, FileSystem& = FileSystem::real());

// The secure read with the document step: with expected bytes the file must hold exactly them. The
// document comes back with every media field pointing into the package and the provenance stored in
// its project. Errors are not narrowed.
std::pair<ProjectDocument, ProjectBundleSourceProvenance> securelyLoadProjectDocument(const Url& bundleURL,
    const std::optional<std::string>& expectedProjectData, const ProjectBundleDescriptorIO::ReadHooks& = {},
    FileSystem& = FileSystem::real());

// The managed files the project's media fields name ("media" for sources, "backgrounds" for
// backgrounds); a field that names no such file fails with invalidSaveDestination.
ProjectBundleDescriptorIO::ReferenceSet managedReferences(const Project&);

// Whether a file that cannot be found is a cloud placeholder not yet downloaded: a hidden
// ".<name>.icloud" beside it. Never fails.
bool isICloudOffloaded(const Url&);

// The reference "project.json" stores for a path inside the package, percent-encoded; and such a
// reference made absolute in a package (a file URL stays as it is).
Url relativeURL(const std::string& path);
Url resolveURL(const Url& reference, const Url& bundleURL);

// The text of a save whose result could not be verified: the destination's decoded path and, when
// an earlier package was moved aside, where it is preserved.
std::string saveOutcomeUnknownDescription(const Url& destination, const std::optional<Url>& recovery);

}

}
