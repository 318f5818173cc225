#pragma once

#include <cstdint>
#include <optional>

namespace kestrovane {

// The health of a running recording as its overlay shows it; every value but `nominal` is a warning.
// `nominal` also stands while free space has not been measured yet.
// The cases are in order of increasing severity: a later one is worse.
enum class RecordingHealthStatus { nominal, lowDiskSpace, criticalDiskSpace, writerFailed };

// The case's name, as logs show it.
inline const char* name(RecordingHealthStatus status)
{
    static constexpr const char* names[] = { "nominal", "lowDiskSpace", "criticalDiskSpace", "writerFailed" };
    return names[static_cast<int>(status)];
}

// Free bytes on the recordings volume below which a running recording warns (decimal bytes).
inline constexpr std::int64_t recordingCriticalDiskSpaceBytes = 250'000'000;
inline constexpr std::int64_t recordingLowDiskSpaceBytes = 1'000'000'000;

// The health of a recording whose writer has or has not failed, with the free bytes last read on its
// volume (none while unknown); the first case that matches wins.
inline RecordingHealthStatus recordingHealthStatus(bool writerFailed, std::optional<std::int64_t> availableBytes)
{
    if (writerFailed)
        return RecordingHealthStatus::writerFailed;
    if (!availableBytes)
        return RecordingHealthStatus::nominal;
    if (*availableBytes < recordingCriticalDiskSpaceBytes)
        return RecordingHealthStatus::criticalDiskSpace;
    if (*availableBytes < recordingLowDiskSpaceBytes)
        return RecordingHealthStatus::lowDiskSpace;
    return RecordingHealthStatus::nominal;
}

}
