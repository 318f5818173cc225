#include "platform/fs/FileSystem.h"

#include "platform/fs/PosixError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>

namespace kestrovane {

namespace {

constexpr unsigned statusMask = STATX_BASIC_STATS | STATX_BTIME;

FileTime timeOf(const statx_timestamp& timestamp)
{
    return { timestamp.tv_sec, timestamp.tv_nsec };
}

struct AttributeFlag {
    std::uint64_t attribute;
    std::uint32_t flag;
};

constexpr AttributeFlag attributeFlags[] = {
    { STATX_ATTR_COMPRESSED, FileFlags::compressed },
    { STATX_ATTR_IMMUTABLE, FileFlags::immutable },
    { STATX_ATTR_APPEND, FileFlags::appendOnly },
    { STATX_ATTR_NODUMP, FileFlags::noDump },
    { STATX_ATTR_ENCRYPTED, FileFlags::encrypted },
    { STATX_ATTR_VERITY, FileFlags::verity },
};

FileStatus statusFrom(const struct statx& record)
{
    FileStatus status;
    status.device = static_cast<std::uint64_t>(makedev(record.stx_dev_major, record.stx_dev_minor));
    status.inode = record.stx_ino;
    status.mode = record.stx_mode;
    status.owner = record.stx_uid;
    status.group = record.stx_gid;
    status.linkCount = record.stx_nlink;
    status.size = static_cast<std::int64_t>(record.stx_size);
    status.modification = timeOf(record.stx_mtime);
    status.change = timeOf(record.stx_ctime);
    if (record.stx_mask & STATX_BTIME)
        status.birth = timeOf(record.stx_btime);
    for (const auto& entry : attributeFlags) {
        if ((record.stx_attributes_mask & entry.attribute) && (record.stx_attributes & entry.attribute))
            status.flags |= entry.flag;
    }
    return status;
}

// FNV-1a: the generation only has to tell two handles apart, not resist an adversary (the device
// and inode are compared beside it).
std::uint64_t hashHandle(const file_handle& handle)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    auto mix = [&](const unsigned char* bytes, std::size_t count) {
        for (std::size_t index = 0; index < count; ++index) {
            hash ^= bytes[index];
            hash *= 0x100000001b3ull;
        }
    };
    mix(reinterpret_cast<const unsigned char*>(&handle.handle_type), sizeof handle.handle_type);
    mix(handle.f_handle, handle.handle_bytes);
    return hash;
}

}

// Linux stat has no generation number, yet ext4 hands a freed inode number to the next new file at
// once. The file handle holds the file system's own generation (or an equivalent), so its hash tells
// a recycled inode from the original. By name and by descriptor use the same call with the same
// flags, so both give the same value for one object.
std::uint64_t FileSystem::generationAt(int directory, const char* name, int flags)
{
    struct {
        file_handle handle;
        unsigned char bytes[MAX_HANDLE_SZ];
    } storage {};
    storage.handle.handle_bytes = MAX_HANDLE_SZ;
    int mountId = 0;
    if (::name_to_handle_at(directory, name, &storage.handle, &mountId, flags) == 0)
        return hashHandle(storage.handle);
    switch (errno) {
    case EOPNOTSUPP:
    case EPERM:
    case ENOSYS:
    case EOVERFLOW:
        return 0;
    default: {
        int error = errno;
        throw PosixError(error, "identify", name);
    }
    }
}

FileStatus FileSystem::finishStatus(FileStatus status)
{
    status.flags |= injectedFlags(status);
    if (!reportsBirthTimes())
        status.birth = {};
    return status;
}

FileTime FileSystem::coarseRealTime()
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return { now.tv_sec, now.tv_nsec };
}

FileStatus FileSystem::status(int fd, StatusGeneration generation)
{
    struct statx record {};
    if (invoke(FileCall::status, {}, [&] {
            return ::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, statusMask, &record);
        }) != 0) {
        int error = errno;
        throw PosixError(error, "inspect descriptor");
    }
    auto status = statusFrom(record);
    if (generation == StatusGeneration::read)
        status.generation = generationAt(fd, "", AT_EMPTY_PATH);
    return finishStatus(status);
}

FileStatus FileSystem::statusAt(int directory, const std::string& name, StatusGeneration generation)
{
    auto status = statusAtIfPresent(directory, name, generation);
    if (!status)
        throw PosixError(ENOENT, "inspect", name);
    return *status;
}

std::optional<FileStatus> FileSystem::statusAtIfPresent(int directory, const std::string& name, StatusGeneration generation)
{
    struct statx record {};
    if (invoke(FileCall::status, name, [&] {
            return ::statx(directory, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_SYNC_AS_STAT,
                statusMask, &record);
        }) != 0) {
        int error = errno;
        if (error == ENOENT)
            return std::nullopt;
        throw PosixError(error, "inspect", name);
    }
    auto status = statusFrom(record);
    if (generation == StatusGeneration::read)
        status.generation = generationAt(directory, name.c_str(), 0);
    return finishStatus(status);
}

}
