#pragma once

#include "platform/time/Iso8601.h"

#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// The one wire form of an instant: 2025-01-31T09:05:07.250Z, always three fraction digits.
namespace AutomationWireTimestamp {

std::string string(Iso8601::Instant);

// The same form, with Z or an offset such as +02:00; nothing for text without a fraction, without
// a zone designator, or in any other layout.
std::optional<Iso8601::Instant> date(std::string_view);

}

}
