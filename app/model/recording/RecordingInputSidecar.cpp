#include "app/model/recording/RecordingInputSidecar.h"

#include "platform/fs/PathExtension.h"

#include <system_error>

namespace kestrovane::RecordingInputSidecar {

bool isSidecar(const std::filesystem::path& url)
{
    return url.filename().string().ends_with(filenameSuffix);
}

std::filesystem::path sidecarURL(const std::filesystem::path& movieURL)
{
    auto name = movieURL.filename().string();
    return movieURL.parent_path() / (std::string(splitPathExtension(name).stem) + std::string(filenameSuffix));
}

std::vector<std::filesystem::path> addingSidecars(const std::vector<std::filesystem::path>& urls)
{
    std::vector<std::filesystem::path> result;
    result.reserve(urls.size() * 2);
    for (const auto& url : urls) {
        result.push_back(url);
        if (isSidecar(url))
            continue;
        auto sidecar = sidecarURL(url);
        std::error_code error;
        if (std::filesystem::exists(sidecar, error))
            result.push_back(std::move(sidecar));
    }
    return result;
}

}
