#include "app/storage/recordings/KeptTerminationRecordingNote.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/text/Localizer.h"

#include <system_error>

namespace kestrovane::KeptTerminationRecordingNote {

void remember(const std::filesystem::path& keptRecording, UserDefaults& defaults)
{
    defaults.set(key, keptRecording.string());
}

std::optional<std::filesystem::path> take(UserDefaults& defaults)
{
    const auto stored = defaults.stringValue(key);
    if (!stored)
        return std::nullopt;
    defaults.remove(key);
    const std::filesystem::path kept(*stored);
    std::error_code error;
    if (kept.empty() || !std::filesystem::is_regular_file(std::filesystem::symlink_status(kept, error)))
        return std::nullopt;
    return kept;
}

std::string message(const std::filesystem::path& keptRecording)
{
    return fillPlaceholders(Localizer::shared().localizedString("Kestrovane was closed while recording. The recording was kept as \u201C%@\u201D in %@."),
        { keptRecording.filename().string(), keptRecording.parent_path().string() });
}

}
