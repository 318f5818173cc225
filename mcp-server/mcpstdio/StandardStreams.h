#pragma once

#include "mcp-server/mcpstdio/Transport.h"

#include <memory>
#include <string_view>

namespace kestrovane::mcpserver::mcpstdio {

// A close-on-exec duplicate of the descriptor. Its file status flags stay as they are: the open file is
// shared with the parent and often with the client or a terminal, which would all see a change.
int duplicatePollableDescriptor(int descriptor, std::string_view name);

// A transport over duplicates of standard input and output. Afterwards descriptor 1 writes to standard
// error, or to the null device when standard output and standard error are one open file, so that no
// stray write in the process can corrupt a protocol line.
std::unique_ptr<Transport> newIsolatedFromStandardStreams();

}
