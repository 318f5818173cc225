#include "app/recovery/rescue/FragmentedMovieEnding.h"

#include "platform/fs/FileDescriptor.h"
#include "platform/fs/PosixError.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane::FragmentedMovieEnding {

namespace {

struct BoxHeader {
    std::string_view type;
    std::uint64_t start = 0;
    // None for a box that claims to run to the end of the file (size 0), which a fragment never does.
    std::optional<std::uint64_t> end;
};

std::uint64_t bigEndian(const unsigned char* bytes, int count)
{
    std::uint64_t value = 0;
    for (int index = 0; index < count; ++index)
        value = value << 8 | bytes[index];
    return value;
}

FileDescriptor openMovie(const std::filesystem::path& path, int accessMode)
{
    FileDescriptor descriptor(::open(path.c_str(), accessMode | O_CLOEXEC | O_NOFOLLOW));
    if (!descriptor)
        throw PosixError(errno, "open", path.string());
    return descriptor;
}

std::uint64_t fileSize(int fd, const std::filesystem::path& path)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        throw PosixError(errno, "fstat", path.string());
    return static_cast<std::uint64_t>(status.st_size);
}

// The box header at `offset`, none where no whole header fits before the end.
std::optional<BoxHeader> readBoxHeader(int fd, std::uint64_t offset, std::uint64_t size, std::array<char, 4>& type, const std::filesystem::path& path)
{
    if (size - offset < 8)
        return std::nullopt;
    unsigned char bytes[16];
    const std::size_t wanted = size - offset >= 16 ? 16 : 8;
    const ssize_t count = ::pread(fd, bytes, wanted, static_cast<off_t>(offset));
    if (count < 0)
        throw PosixError(errno, "pread", path.string());
    if (static_cast<std::size_t>(count) < 8)
        return std::nullopt;
    std::memcpy(type.data(), bytes + 4, 4);
    BoxHeader header { std::string_view(type.data(), 4), offset, std::nullopt };
    const std::uint64_t declared = bigEndian(bytes, 4);
    if (declared == 0)
        return header;
    if (declared == 1) {
        if (static_cast<std::size_t>(count) < 16)
            return std::nullopt;
        const std::uint64_t large = bigEndian(bytes + 8, 8);
        if (large < 16)
            return std::nullopt;
        header.end = offset + large;
        return header;
    }
    if (declared < 8)
        return std::nullopt;
    header.end = offset + declared;
    return header;
}

std::optional<std::uint64_t> wholeLengthOf(int fd, const std::filesystem::path& path)
{
    const std::uint64_t size = fileSize(fd, path);
    std::optional<std::uint64_t> whole;
    bool openFragment = false;
    std::uint64_t offset = 0;
    std::array<char, 4> type {};
    while (const auto header = readBoxHeader(fd, offset, size, type, path)) {
        // A box that runs past the end, or to it without saying how far, is where the movie was cut.
        if (!header->end || *header->end > size || *header->end < offset)
            break;
        if (header->type == "moof") {
            openFragment = true;
        } else if (header->type == "mdat" && openFragment) {
            openFragment = false;
            whole = *header->end;
        } else if (whole && !openFragment) {
            // Complete boxes after a whole fragment (an index, free space) belong to it.
            whole = *header->end;
        }
        offset = *header->end;
    }
    return whole;
}

}

std::optional<std::uint64_t> wholeLength(const std::filesystem::path& path)
{
    const FileDescriptor descriptor = openMovie(path, O_RDONLY);
    return wholeLengthOf(descriptor.get(), path);
}

bool endAtLastWholeFragment(const std::filesystem::path& path)
{
    const FileDescriptor descriptor = openMovie(path, O_RDWR);
    const auto whole = wholeLengthOf(descriptor.get(), path);
    if (!whole || *whole >= fileSize(descriptor.get(), path))
        return false;
    if (::ftruncate(descriptor.get(), static_cast<off_t>(*whole)) != 0)
        throw PosixError(errno, "ftruncate", path.string());
    if (::fsync(descriptor.get()) != 0)
        throw PosixError(errno, "fsync", path.string());
    return true;
}

}
