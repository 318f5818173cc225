#include "app/recovery/TemporaryRecordingStore.h"

#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/fs/PathResolution.h"
#include "platform/fs/PosixError.h"
#include "platform/paths/Paths.h"

#include <system_error>
#include <utility>

namespace kestrovane {

TemporaryRecordingStore::TemporaryRecordingStore()
    : TemporaryRecordingStore(std::nullopt, &SharedRecoveryProcessLease::shared())
{
}

TemporaryRecordingStore::TemporaryRecordingStore(std::optional<std::filesystem::path> customDirectoryURL, SharedRecoveryProcessLease* lease)
    : m_customDirectoryURL(std::move(customDirectoryURL))
    , m_lease(lease)
{
}

std::filesystem::path TemporaryRecordingStore::recordingsDirectoryURL(bool createIfNeeded) const
{
    if (createIfNeeded && m_lease)
        m_lease->requireMutationOwnership();
    auto folder = m_customDirectoryURL
        ? *m_customDirectoryURL
        : Paths::cacheDirectory(RecordingStorageNamespace::isDevelopmentChannel()) / "TemporaryRecordings";
    if (createIfNeeded) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error)
            throw PosixError(error.value(), "mkdir", folder.string());
    }
    return folder;
}

bool TemporaryRecordingStore::isTemporaryRecordingURL(const std::filesystem::path& url) const
{
    try {
        auto folder = standardizedFilePath(recordingsDirectoryURL(false).string());
        auto path = standardizedFilePath(url.string());
        if (!folder.ends_with('/'))
            folder += '/';
        return path.size() > folder.size() && path.starts_with(folder);
    } catch (const std::exception&) {
        return false;
    }
}

}
