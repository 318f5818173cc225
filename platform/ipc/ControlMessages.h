#pragma once

#include "platform/fs/FileDescriptor.h"

#include <optional>

namespace kestrovane {

// How a launcher hands a service one end of each new connection: one byte on the control socket,
// carrying the descriptor (SCM_RIGHTS).
namespace ControlMessages {

// Throws PosixError when the control socket fails (the service has gone, say).
void sendDescriptor(int control, int descriptor);

// The next descriptor handed over, received close-on-exec; nothing once the control socket has
// closed. A message that carries no descriptor is skipped. Throws PosixError when the socket fails.
std::optional<FileDescriptor> receiveDescriptor(int control);

}

}
