#pragma once

#include <cstddef>

namespace kestrovane {

// Limits both ends of the automation socket agree on. Lengths count Unicode scalars (never bytes or
// user-perceived characters), byte limits count UTF-8 bytes, and every limit is inclusive.
namespace AutomationWireLimits {

inline constexpr std::size_t maximumRequestBytes = 4096;
inline constexpr std::size_t maximumTerminalResponseBytes = 16 * 1024 * 1024;
inline constexpr std::size_t maximumRecoveryEnvelopeBytes = 64 * 1024;
inline constexpr std::size_t maximumResponseBytes = maximumTerminalResponseBytes + maximumRecoveryEnvelopeBytes;
inline constexpr std::size_t maximumFilePathUnicodeScalars = 1024;
inline constexpr std::size_t maximumAnnotationTextUnicodeScalars = 512;
inline constexpr std::size_t maximumStyleIdentifierUnicodeScalars = 128;
inline constexpr std::size_t maximumColorUnicodeScalars = 64;
inline constexpr std::size_t maximumTargetFilterUnicodeScalars = 128;
inline constexpr std::size_t maximumMarkerLabelUnicodeScalars = 120;
inline constexpr std::size_t maximumRecordingMarkers = 200;

}

}
