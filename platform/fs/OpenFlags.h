#pragma once

#include <fcntl.h>

namespace kestrovane {

// How our file-system code opens a folder it reads or works within: never through a symbolic link,
// and never inherited by a child process.
inline constexpr int folderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// How it creates a file that must be new: refused where any entry, a symbolic link too, has the name.
inline constexpr int exclusiveCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

}
