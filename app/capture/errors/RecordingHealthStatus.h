#pragma once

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

}
