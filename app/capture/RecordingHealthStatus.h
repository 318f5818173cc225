#pragma once

namespace kestrovane {

// The health of a running recording as its overlay shows it; every value but `nominal` is a warning.
// `nominal` also stands while free space has not been measured yet.
enum class RecordingHealthStatus { nominal, lowDiskSpace, criticalDiskSpace, writerFailed };

}
