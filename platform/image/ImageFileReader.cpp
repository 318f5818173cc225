#include "platform/image/ImageFileReader.h"

#include "platform/fs/FileDescriptor.h"
#include "platform/image/ImageEncoding.h"
#include "platform/log/Log.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane::ImageFileReader {

namespace {

// Every picture is converted to our layout, four bytes a pixel, whatever the file stores: a grey
// picture that the decoder itself would allow can still take four times the memory once converted.
constexpr std::uint64_t bytesPerConvertedPixel = 4;

// How much the buffer grows when a file turns out longer than its size said.
constexpr std::size_t growthStep = 64 * 1024;

const Log& imageFileReaderLog()
{
    static const Log instance("ImageFileReader");
    return instance;
}

void refuse(const std::filesystem::path& file, const char* reason)
{
    imageFileReaderLog().error("Picture not read", { publicField("reason", reason), privateField("path", file.string()) });
}

void refuse(const std::filesystem::path& file, const char* reason, LogField detail)
{
    imageFileReaderLog().error("Picture not read",
        { publicField("reason", reason), privateField("path", file.string()), std::move(detail) });
}

const char* fileKind(mode_t mode)
{
    if (S_ISDIR(mode))
        return "directory";
    if (S_ISFIFO(mode))
        return "fifo";
    if (S_ISCHR(mode))
        return "character device";
    if (S_ISBLK(mode))
        return "block device";
    if (S_ISSOCK(mode))
        return "socket";
    return "other";
}

bool isReadableFile(const std::filesystem::path& file, const struct stat& status, std::uint64_t maximumBytes)
{
    if (!S_ISREG(status.st_mode)) {
        refuse(file, "not a regular file", publicField("kind", fileKind(status.st_mode)));
        return false;
    }
    if (static_cast<std::uint64_t>(status.st_size) > maximumBytes) {
        refuse(file, "file too large", publicField("size", static_cast<std::int64_t>(status.st_size)));
        return false;
    }
    return true;
}

}

std::optional<OpenFile> openRegularFile(const std::filesystem::path& file, std::uint64_t maximumBytes, int extraFlags)
{
    // Opening a device or a FIFO can have effects of its own (a FIFO's writer is released, a device
    // is woken), so the kind is looked at before opening. The check that counts is the one on the
    // opened descriptor below: the path may be swapped for something else in between, which is also
    // why the open must not block on a FIFO.
    struct stat status {};
    const int statResult = (extraFlags & O_NOFOLLOW) ? ::lstat(file.c_str(), &status) : ::stat(file.c_str(), &status);
    if (statResult != 0) {
        refuse(file, "cannot be opened", publicField("error", std::strerror(errno)));
        return std::nullopt;
    }
    if (!isReadableFile(file, status, maximumBytes))
        return std::nullopt;
    FileDescriptor descriptor(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | extraFlags));
    if (!descriptor) {
        refuse(file, "cannot be opened", publicField("error", std::strerror(errno)));
        return std::nullopt;
    }
    if (::fstat(descriptor.get(), &status) != 0) {
        refuse(file, "cannot be opened", publicField("error", std::strerror(errno)));
        return std::nullopt;
    }
    if (!isReadableFile(file, status, maximumBytes))
        return std::nullopt;
    return OpenFile { std::move(descriptor), static_cast<std::uint64_t>(status.st_size) };
}

namespace {

// All bytes of the open file. The buffer starts one byte above the size seen, so that a file that has
// grown shows itself; it grows in steps up to one byte above the limit, where reading stops.
std::optional<std::string> readAllBytes(const std::filesystem::path& file, int descriptor, std::uint64_t size)
{
    std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > maximumFileBytes) {
                refuse(file, "file too large", publicField("size", static_cast<std::uint64_t>(filled)));
                return std::nullopt;
            }
            bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(filled + growthStep, maximumFileBytes + 1)));
        }
        ssize_t count = ::read(descriptor, bytes.data() + filled, bytes.size() - filled);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            refuse(file, "read failed", publicField("error", std::strerror(errno)));
            return std::nullopt;
        }
        if (count == 0)
            break;
        filled += static_cast<std::size_t>(count);
    }
    bytes.resize(filled);
    return bytes;
}

std::optional<QImage> decode(const std::filesystem::path& file, const std::string& bytes)
{
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) {
        refuse(file, "not a picture");
        return std::nullopt;
    }
    QImageReader reader(&buffer);
    if (!reader.canRead()) {
        refuse(file, "not a picture");
        return std::nullopt;
    }
    // The header's claim is judged before any pixel is decoded, in the memory the converted picture
    // would take; the decoder's own allocation limit stays behind it for formats that name no size.
    QSize declared = reader.size();
    if (declared.isValid()) {
        std::uint64_t pixels = std::uint64_t(declared.width()) * std::uint64_t(declared.height());
        if (pixels * bytesPerConvertedPixel > std::uint64_t(maximumImageMegabytes) * 1024 * 1024) {
            refuse(file, "picture too large to decode", publicField("pixels", pixels));
            return std::nullopt;
        }
    }
    auto image = readFirstImage(reader);
    if (!image)
        refuse(file, "damaged picture");
    return image;
}

}

std::optional<std::string> readFileBytes(const std::filesystem::path& file)
{
    auto opened = openRegularFile(file, maximumFileBytes, O_NOFOLLOW);
    if (!opened)
        return std::nullopt;
    return readAllBytes(file, opened->descriptor.get(), opened->size);
}

std::optional<QImage> readPicture(const std::filesystem::path& file)
{
    std::optional<std::string> bytes;
    {
        auto opened = openRegularFile(file);
        if (!opened)
            return std::nullopt;
        bytes = readAllBytes(file, opened->descriptor.get(), opened->size);
    }
    if (!bytes)
        return std::nullopt;
    return decode(file, *bytes);
}

}
