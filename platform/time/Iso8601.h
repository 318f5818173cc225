#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// ISO 8601 internet date-time text in UTC, as in 2025-01-31T09:05:07.250Z (or without the fraction).
// Written with the designator Z; read with Z or an offset with a colon (+02:00), which names the
// same instant. Anything else (no zone, "+0200", a missing or extra fraction, an impossible date)
// reads as nothing.
namespace Iso8601 {

using Instant = std::chrono::system_clock::time_point;

enum class Fraction {
    none, // whole seconds: "2025-01-31T09:05:07Z"
    milliseconds, // exactly three digits written, at least one required when read
};

// Milliseconds are truncated toward the past, never rounded, so 07.9996 s writes "07.999".
std::string string(Instant, Fraction);

std::optional<Instant> instant(std::string_view, Fraction);

}

}
