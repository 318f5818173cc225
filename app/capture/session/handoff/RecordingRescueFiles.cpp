#include "app/capture/session/handoff/RecordingRescueFiles.h"

#include "platform/fs/PathResolution.h"

#include <string>
#include <unordered_set>

namespace kestrovane {

std::vector<std::filesystem::path> distinctRecordingFiles(const std::vector<std::filesystem::path>& urls)
{
    std::vector<std::filesystem::path> kept;
    std::unordered_set<std::string> seen;
    for (const auto& url : urls) {
        if (seen.insert(standardizedFilePath(url.string())).second)
            kept.push_back(url);
    }
    return kept;
}

}
