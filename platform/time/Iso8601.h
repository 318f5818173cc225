#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// ISO 8601 internet date-time text in UTC, as in 2025-01-31T09:05:07.250Z (or without the fraction).
// Written with the designator Z; read with Z or an offset with a colon (+02:00), which names the
// same instant. Anything else (no zone, "+0200", a missing or extra fraction, an impossible date)
// reads as nothing. Years 0001 to 9999 are accepted and written; the instant is held in microseconds,
// which spans them without overflow.
namespace Iso8601 {

using Instant = std::chrono::sys_time<std::chrono::microseconds>;

enum class Fraction {
    none, // whole seconds: "2025-01-31T09:05:07Z"
    milliseconds, // exactly three digits written, at least one required when read
};

// The first and last instants that have a four-digit year.
Instant earliest();
Instant latest();
bool isRepresentable(Instant);

// Milliseconds are truncated toward the past, never rounded, so 07.9996 s writes "07.999".
// Only a representable instant gives a four-digit year; writers of files check isRepresentable first.
std::string string(Instant, Fraction);

std::optional<Instant> instant(std::string_view, Fraction);

// The current wall-clock time.
Instant now();

// Seconds since 2001-01-01 00:00:00 UTC, the epoch of the dates that the recovery journals store, and
// back (rounded to the nearest microsecond).
double referenceDateSeconds(Instant);
Instant instantFromReferenceDateSeconds(double seconds);

}

}
