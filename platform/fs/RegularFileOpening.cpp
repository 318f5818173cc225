#include "platform/fs/RegularFileOpening.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <utility>

namespace kestrovane {

namespace {

std::string describe(RegularFileOpeningError::Kind kind, int errorNumber)
{
    switch (kind) {
    case RegularFileOpeningError::Kind::cannotOpen:
        return std::string("The file could not be opened: ") + std::strerror(errorNumber) + ".";
    case RegularFileOpeningError::Kind::statusUnavailable:
        return std::string("The file's status could not be read: ") + std::strerror(errorNumber) + ".";
    case RegularFileOpeningError::Kind::notRegularFile:
        break;
    }
    return "The item is not a regular file.";
}

}

RegularFileOpeningError::RegularFileOpeningError(Kind kind, int errorNumber, const std::string& path)
    : Error("file.notOpenable", describe(kind, errorNumber), { { "path", path } })
    , m_kind(kind)
    , m_errorNumber(errorNumber)
{
}

OpenedRegularFile openRegularFile(const std::string& path, int accessMode)
{
    using Kind = RegularFileOpeningError::Kind;
    OpenedRegularFile opened;
    opened.descriptor.reset(::open(path.c_str(), accessMode | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!opened.descriptor)
        throw RegularFileOpeningError(Kind::cannotOpen, errno, path);
    if (::fstat(opened.descriptor.get(), &opened.status) != 0)
        throw RegularFileOpeningError(Kind::statusUnavailable, errno, path);
    if (!S_ISREG(opened.status.st_mode))
        throw RegularFileOpeningError(Kind::notRegularFile, 0, path);
    const int flags = ::fcntl(opened.descriptor.get(), F_GETFL);
    if (flags < 0 || ::fcntl(opened.descriptor.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw RegularFileOpeningError(Kind::statusUnavailable, errno, path);
    return opened;
}

}
