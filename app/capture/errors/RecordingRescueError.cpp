#include "app/capture/errors/RecordingRescueError.h"

#include "platform/text/Localizer.h"

namespace kestrovane {

namespace {

std::string lines(const std::vector<std::filesystem::path>& files)
{
    std::string text;
    for (const auto& file : files) {
        if (!text.empty())
            text += '\n';
        text += file.string();
    }
    return text;
}

}

RecordingRescueError::RecordingRescueError(std::vector<std::filesystem::path> filesLeftInPlace)
    : Error("recordingRescue.filesLeftInPlace",
          fillPlaceholders(Localizer::shared().localizedString("Kestrovane couldn\u2019t move the recording files to rescue storage. They were left in place:\n%@"),
              { lines(filesLeftInPlace) }))
    , m_filesLeftInPlace(std::move(filesLeftInPlace))
{
}

}
