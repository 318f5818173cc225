#pragma once

#include "app/model/project/ProjectMediaReference.h"
#include "platform/fs/Url.h"

#include <cstddef>
#include <functional>
#include <string>

namespace kestrovane {

// Decides whether a media or background URL of a project names a managed asset: one file directly
// inside the package's "media" or "backgrounds" folder.
namespace ProjectBundleManagedURLPolicy {

struct Reference {
    std::string directoryName; // always the expected directory the caller passed
    std::string fileName;

    bool operator==(const Reference&) const = default;
};

// Accepts a file URL ".../<expectedDirectory>/<name>" (host empty or "localhost", no query, fragment
// or trailing slash) and a package-relative reference "<expectedDirectory>/<name>"; anything else
// fails with ProjectBundleError::invalidSaveDestination.
Reference reference(const Url&, const std::string& expectedDirectory);

// The reference of a project's media field: a custom background's in "backgrounds", every other one's
// in "media".
Reference reference(const ProjectMediaReference&);

// Fails with invalidSaveDestination unless the name is one safe file name.
void validateSingleFileName(const std::string&);

}

}

template<>
struct std::hash<kestrovane::ProjectBundleManagedURLPolicy::Reference> {
    std::size_t operator()(const kestrovane::ProjectBundleManagedURLPolicy::Reference& reference) const noexcept
    {
        std::hash<std::string> hash;
        return hash(reference.directoryName) * 31 + hash(reference.fileName);
    }
};
