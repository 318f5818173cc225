#pragma once

#include "app/model/project/ProjectBundleSourceProvenance.h"
#include "app/model/project/ProjectMediaReference.h"
#include "app/storage/package/ProjectBundleIO.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Url.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

class QImage;

namespace kestrovane {

struct Project;
struct ProjectDocument;
class SharedRecoveryProcessLease;
class UserDefaults;

// URL keys ordered by their text, so that result maps iterate the same way on every run.
struct UrlTextOrder {
    bool operator()(const Url& left, const Url& right) const { return left.string() < right.string(); }
};
using UrlMap = std::map<Url, Url, UrlTextOrder>;

// The media copies of one save: every media file and custom background the document uses lands in the
// temporary package, each source at most once per managed folder, and the document's copy is rewritten
// to name the copies by package-relative URLs. Lives for one save and shares its working values.
class ProjectBundleSaveCopies {
public:
    struct Context {
        Url temporaryBundleURL;
        std::shared_ptr<const ProjectBundleSourceProvenance> provenance;
        const ProjectBundleIO::AssetReadLeases* bundleAssetReadLeasesByPath = nullptr;
        bool permitsManagedCloning = false;
        // Where the screenshot image writer keeps its temporaries; the lease, when given, must be ready.
        UserDefaults* recoveryDefaults = nullptr;
        SharedRecoveryProcessLease* lease = nullptr;
        FileSystem* fileSystem = &FileSystem::real();
    };

    explicit ProjectBundleSaveCopies(Context);

    // The package-relative URL of the reference's copy in its managed folder, copying it on the first
    // call for its source. A source that is gone fails with missingMedia naming it.
    Url copyIntoBundle(const ProjectMediaReference&);
    // Where the background with this URL was copied, if it was.
    std::optional<Url> copiedBackground(const Url&) const;

    // An edited screenshot is written as "media/screenshot.png" (imageWriteFailed without an image);
    // otherwise the primary media is copied, and a video's still image beside it.
    void rewriteMedia(ProjectDocument&, const QImage* sourceImage);
    // Copies every custom background and points both background fields at the copies; a selected
    // background missing from the list is appended to it.
    void rewriteBackgrounds(Project&);

    // Each custom background URL of the document, standardized, to the package-relative URL of its copy.
    const UrlMap& backgroundMap() const { return m_backgroundMap; }

    // The name a copy is proposed under: one that the package's reference rules accept, with "\" as
    // "_" and bytes that are not UTF-8 replaced by U+FFFD.
    static std::string safeCopyName(const std::string& sourceName);

private:
    Context m_context;
    std::map<std::string, std::map<std::string, Url>> m_copiedFiles; // folder -> standardized source path -> copy
    std::map<std::string, Url> m_backgroundCopies; // standardized source path -> copy
    UrlMap m_backgroundMap;
};

}
