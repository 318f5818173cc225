#pragma once

#include "platform/fs/FileDescriptor.h"

#include <string_view>

namespace kestrovane {

// Both ends of a new close-on-exec pipe.
struct Pipe {
    FileDescriptor readEnd;
    FileDescriptor writeEnd;

    // Throws PosixError when none can be made.
    static Pipe make();
};

// Every byte to a pipe or socket, in as many writes as it takes (one, for a line within the pipe's
// buffer); false, with errno set, when a write fails.
bool writeAll(int fd, std::string_view bytes);

}
