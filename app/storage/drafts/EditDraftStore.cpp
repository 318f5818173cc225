#include "app/storage/drafts/EditDraftStore.h"

#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"
#include "platform/text/TextOrder.h"

#include <algorithm>
#include <fcntl.h>

namespace kestrovane {

namespace {

std::string newScreenshotImageName()
{
    return "screenshot-" + Uuid::random().string() + ".png";
}

// The union of both lists without duplicates, in the one text order (canonical composition first,
// then code points, then raw bytes), so one set of paths always gives one record.
std::vector<std::string> sortedUnion(std::vector<std::string> paths, const std::vector<std::string>& more)
{
    paths.insert(paths.end(), more.begin(), more.end());
    std::sort(paths.begin(), paths.end(), [](const std::string& left, const std::string& right) { return textOrderLess(left, right); });
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

}

std::int64_t EditDraftStore::EncodedDraft::byteCount() const
{
    return static_cast<std::int64_t>(json.size() + (screenshotPNG ? screenshotPNG->size() : 0));
}

EditDraftStore::StoreError::StoreError(Kind kind, std::string message, std::optional<std::int64_t> byteCount)
    : Error(kind == Kind::draftTooLarge ? "editDraft.draftTooLarge"
            : kind == Kind::missingScreenshotImage ? "editDraft.missingScreenshotImage"
                                                   : "editDraft.invalidDirectory",
        std::move(message))
    , m_kind(kind)
    , m_byteCount(byteCount)
{
}

EditDraftStore::StoreError EditDraftStore::StoreError::draftTooLarge(std::int64_t byteCount)
{
    return StoreError(Kind::draftTooLarge, "The draft of " + std::to_string(byteCount) + " bytes is larger than a draft may be.", byteCount);
}

EditDraftStore::StoreError EditDraftStore::StoreError::missingScreenshotImage()
{
    return StoreError(Kind::missingScreenshotImage, "The draft names a screenshot image that is not in its folder.");
}

EditDraftStore::StoreError EditDraftStore::StoreError::invalidDirectory()
{
    return StoreError(Kind::invalidDirectory, "A drafts folder is not a real folder.");
}

EditDraftStore EditDraftStore::applicationStore(std::shared_ptr<const DefaultsReading> preferences)
{
    return EditDraftStore(RecordingStorageNamespace::currentApplicationSupportDirectoryURL() / "Drafts",
        EditDraftLimits::production(), &SharedRecoveryProcessLease::shared(), std::move(preferences));
}

EditDraftStore::EditDraftStore(std::filesystem::path directoryURL, EditDraftLimits limits, SharedRecoveryProcessLease* lease,
    std::shared_ptr<const DefaultsReading> preferences)
    : EditDraftStore(std::move(directoryURL), limits, lease, std::move(preferences), FileSystem::real())
{
}

EditDraftStore::EditDraftStore(std::filesystem::path directoryURL, EditDraftLimits limits, SharedRecoveryProcessLease* lease,
    std::shared_ptr<const DefaultsReading> preferences, FileSystem& fileSystem)
    : m_directoryURL(std::move(directoryURL))
    , m_limits(limits)
    , m_lease(lease)
    , m_preferences(std::move(preferences))
    , m_fileSystem(&fileSystem)
{
}

const Log& EditDraftStore::logger()
{
    static const Log log("EditDraftStore");
    return log;
}

void EditDraftStore::requireMutationOwnership() const
{
    if (m_lease)
        m_lease->requireMutationOwnership();
}

std::filesystem::path EditDraftStore::draftDirectory(const Uuid& draftID) const
{
    return m_directoryURL / draftID.string();
}

EditDraftStore::EncodedDraft EditDraftStore::encode(const EditDraftEnvelope& envelope, std::optional<std::string> screenshotPNG) const
{
    EditDraftEnvelope copy = envelope;
    if (screenshotPNG)
        copy.screenshotImageName = newScreenshotImageName();
    EncodedDraft draft {
        copy.draftID,
        EditDraftEnvelope::encode(copy),
        Protection { 1, copy.temporaryRecordingPaths() },
        std::move(screenshotPNG),
        copy.screenshotImageName,
    };
    if (draft.byteCount() > m_limits.maximumDraftBytes)
        throw StoreError::draftTooLarge(draft.byteCount());
    return draft;
}

std::optional<std::string> EditDraftStore::settleScreenshotImage(const EncodedDraft& draft, const std::filesystem::path& directory) const
{
    const auto& name = draft.screenshotImageName;
    if (draft.screenshotPNG) {
        // Bytes without a name cannot be referred to by the envelope, so they are not written.
        if (!name)
            return std::nullopt;
        writeAtomically(*draft.screenshotPNG, directory / *name);
        return name;
    }
    if (name && !(isScreenshotImageName(*name) && isRegularFile(directory / *name)))
        throw StoreError::missingScreenshotImage();
    return name;
}

EditDraftStore::WriteResult EditDraftStore::commit(const EncodedDraft& draft) const
{
    requireMutationOwnership();
    auto directory = draftDirectory(draft.draftID);
    prepareDirectory(m_directoryURL, true);
    prepareDirectory(directory, false);

    auto keptName = settleScreenshotImage(draft, directory);

    const auto& ownPaths = draft.protection.temporaryRecordingPaths;
    auto previous = readProtection(directory);
    auto widened = sortedUnion(previous ? previous->temporaryRecordingPaths : std::vector<std::string> {}, ownPaths);
    writeProtection({ draft.protection.schemaVersion, widened }, directory);

    writeAtomically(draft.json, directory / draftFileName);

    if (widened != ownPaths)
        writeProtection(draft.protection, directory);

    removeScreenshotImages(directory, keptName);
    return { keptName, draft.byteCount() };
}

void EditDraftStore::remove(const Uuid& draftID) const
{
    requireMutationOwnership();
    // A folder named in lower case is still this draft's, and must go too.
    std::vector<std::filesystem::path> folders { draftDirectory(draftID) };
    for (const auto& [listedID, folder] : draftFolders()) {
        if (listedID == draftID && folder != folders.front())
            folders.push_back(folder);
    }
    for (const auto& folder : folders)
        m_fileSystem->removeTreeNoFollow(AT_FDCWD, folder.string());
}

std::optional<std::filesystem::path> EditDraftStore::screenshotImageURL(const EditDraftEnvelope& envelope) const
{
    if (!envelope.screenshotImageName || !isScreenshotImageName(*envelope.screenshotImageName))
        return std::nullopt;
    return draftDirectory(envelope.draftID) / *envelope.screenshotImageName;
}

}
