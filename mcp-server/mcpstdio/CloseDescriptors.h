#pragma once

#include "mcp-server/common/ServerError.h"

#include <initializer_list>
#include <optional>

namespace kestrovane::mcpserver::mcpstdio {

// Closes every descriptor that is not -1; the failures, joined.
std::optional<common::ServerError> closeDescriptors(std::initializer_list<int> descriptors);

}
