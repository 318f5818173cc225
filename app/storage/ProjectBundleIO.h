#pragma once

#include "platform/fs/Url.h"

#include <optional>
#include <string>

namespace kestrovane {

// Reading and writing project packages.
namespace ProjectBundleIO {

// The text of a save whose result could not be verified: the destination's decoded path and, when
// an earlier package was moved aside, where it is preserved.
std::string saveOutcomeUnknownDescription(const Url& destination, const std::optional<Url>& recovery);

}

}
