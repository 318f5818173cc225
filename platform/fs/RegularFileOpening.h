#pragma once

#include "platform/error/Error.h"
#include "platform/fs/FileDescriptor.h"

#include <string>
#include <sys/stat.h>

namespace kestrovane {

// A regular file opened by path, with the status taken from the open descriptor.
struct OpenedRegularFile {
    FileDescriptor descriptor;
    struct stat status {};
};

// Why a path could not be opened as a regular file.
class RegularFileOpeningError : public Error {
public:
    enum class Kind {
        // The open itself failed: missing, no permission, or a symbolic link as the last component.
        cannotOpen,
        // The descriptor's status could not be read.
        statusUnavailable,
        // Something other than a regular file: a folder, a FIFO, a device, a socket.
        notRegularFile,
    };

    RegularFileOpeningError(Kind, int errorNumber, const std::string& path);

    Kind kind() const { return m_kind; }
    int errorNumber() const { return m_errorNumber; }

private:
    Kind m_kind;
    int m_errorNumber;
};

// Opens a path without following a symbolic link in its last component, close-on-exec, and accepts
// it only when the open descriptor is a regular file. The open never waits: a FIFO or a device put
// where a file belongs would otherwise block it for good, so it is opened non-blocking, refused by its
// type, and the flag is cleared only on a regular file. accessMode is O_RDONLY or O_RDWR.
OpenedRegularFile openRegularFile(const std::string& path, int accessMode);

}
