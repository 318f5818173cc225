#pragma once

#include "platform/fs/FileDescriptor.h"

#include <QImage>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kestrovane {

// Reads a picture from a path that came from outside (a project document, possibly someone else's),
// safely on the main thread: whatever the path names, the call returns promptly and within bounded
// memory.
namespace ImageFileReader {

// The largest file read at all: far above any photograph or screenshot a person would pick (an 8K PNG
// stays well below it), low enough that holding the file's bytes cannot exhaust memory.
inline constexpr std::uint64_t maximumFileBytes = std::uint64_t { 256 } * 1024 * 1024;

// The picture in our pixel layout. None, with a log line giving the reason, when the path names nothing
// readable, anything but a regular file (links are followed; the file they end at is what counts), a
// file above maximumFileBytes, bytes that are no picture or a damaged one, or a picture whose decoded
// pixels would take more than maximumImageMegabytes.
std::optional<QImage> readPicture(const std::filesystem::path&);

struct OpenFile {
    FileDescriptor descriptor;
    std::uint64_t size = 0;
};

// The regular file the path ends at, opened for reading without blocking and checked on the opened
// descriptor, or none (with the log line) when it is anything else or larger than `maximumBytes`.
// `extraFlags` are added to the open's (O_NOFOLLOW: a final symbolic link is refused, not followed).
std::optional<OpenFile> openRegularFile(const std::filesystem::path&, std::uint64_t maximumBytes = maximumFileBytes, int extraFlags = 0);
// The bytes of the file under the same rules, without decoding them: a file the application wrote
// and reads back to hand on whole (a PNG put on the clipboard). A final symbolic link is not followed.
std::optional<std::string> readFileBytes(const std::filesystem::path&);

}

}
