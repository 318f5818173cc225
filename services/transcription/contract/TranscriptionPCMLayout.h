#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kestrovane {

// The canonical PCM file, the one audio format that crosses from the application to the transcription
// service: a 44-byte WAV header, then n little-endian 32-bit float samples of 16 kHz mono audio and
// nothing after them, so the file is exactly 44 + 4n bytes.
namespace TranscriptionPCMLayout {

inline constexpr std::size_t headerByteCount = 44;
inline constexpr std::size_t bytesPerFrame = 4;
inline constexpr std::uint32_t sampleRate = 16000;
// One hour.
inline constexpr std::int64_t maximumFrameCount = 57'600'000;
inline constexpr std::int64_t maximumFileByteCount = headerByteCount + bytesPerFrame * maximumFrameCount;

using Header = std::array<std::uint8_t, headerByteCount>;

// The header for n frames, a pure function of n. Requires 0 ≤ n and 36 + 4n ≤ 4,294,967,295; throws
// TranscriptionEngineFailure::invalidAudio otherwise.
Header header(std::int64_t frameCount);

}

}
