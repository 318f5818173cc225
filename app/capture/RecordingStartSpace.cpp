#include "app/capture/RecordingStartSpace.h"

namespace kestrovane::RecordingStartSpace {

std::optional<std::int64_t> availableBytes(const TemporaryRecordingStore& store, const Probe& probe, bool createFolderIfNeeded)
{
    std::filesystem::path folder;
    try {
        folder = store.recordingsDirectoryURL(createFolderIfNeeded);
    } catch (const std::exception&) {
        folder = std::filesystem::temp_directory_path();
    }
    return probe(folder);
}

}
