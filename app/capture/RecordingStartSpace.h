#pragma once

#include "app/recovery/TemporaryRecordingStore.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

// The free-space gate every recorder passes before it starts: the screen recorder and the device
// recorder measure the same volume with the same probe and refuse below the same floor.
namespace kestrovane::RecordingStartSpace {

// Below this, no recording starts.
inline constexpr std::int64_t minimumFreeBytes = 1'000'000'000;

// The free bytes a volume offers for important use; none when they cannot be read.
using Probe = std::function<std::optional<std::int64_t>(const std::filesystem::path&)>;

// The free bytes where the recordings go. When the recordings folder cannot be made, the temporary
// folder stands in: the gate only needs a folder on the same kind of volume, and opening the first
// segment tells later whether the recordings folder can be written.
std::optional<std::int64_t> availableBytes(const TemporaryRecordingStore&, const Probe&);

}
