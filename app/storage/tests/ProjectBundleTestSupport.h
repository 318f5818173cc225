#pragma once

#include "app/model/project/ProjectBundleError.h"
#include "platform/fs/FileDescriptor.h"
#include "platform/fs/FileError.h"
#include "platform/fs/PosixError.h"
#include "platform/fs/Url.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace kestrovane::test {

inline FileDescriptor openFolder(const std::filesystem::path& path)
{
    FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    EXPECT_TRUE(folder.isOpen()) << path;
    return folder;
}

// The kind of ProjectBundleError the body threw; nothing (and a failure) for anything else.
inline std::optional<ProjectBundleError::Kind> bundleErrorKind(const std::function<void()>& body)
{
    try {
        body();
    } catch (const ProjectBundleError& error) {
        return error.kind();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "unexpected error: " << error.what();
        return std::nullopt;
    }
    ADD_FAILURE() << "expected a project package error";
    return std::nullopt;
}

inline bool refusesAsInvalidDestination(const std::function<void()>& body)
{
    return bundleErrorKind(body) == ProjectBundleError::Kind::invalidSaveDestination;
}

// The errno of the PosixError the body threw; 0 (and a failure) for anything else.
inline int posixErrorNumber(const std::function<void()>& body)
{
    try {
        body();
    } catch (const PosixError& error) {
        return error.errorNumber();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "unexpected error: " << error.what();
        return 0;
    }
    ADD_FAILURE() << "expected a system error";
    return 0;
}

inline std::optional<FileError::Code> fileErrorCode(const std::function<void()>& body)
{
    try {
        body();
    } catch (const FileError& error) {
        return error.fileCode();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "unexpected error: " << error.what();
        return std::nullopt;
    }
    ADD_FAILURE() << "expected a file error";
    return std::nullopt;
}

}

#include <acl/libacl.h>
#include <algorithm>
#include <fstream>
#include <string>
#include <sys/acl.h>
#include <vector>

namespace kestrovane::test {

inline std::string contentOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The names in a folder, sorted.
inline std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Applies an access list in its text form; false where the file system keeps none.
inline bool setAccessList(const std::filesystem::path& path, const char* text, acl_type_t type = ACL_TYPE_ACCESS)
{
    acl_t acl = acl_from_text(text);
    int result = acl ? acl_set_file(path.c_str(), type, acl) : -1;
    if (acl)
        acl_free(acl);
    return result == 0;
}

inline Url fileURL(const std::filesystem::path& path)
{
    return Url::fileUrl(path.native());
}

// Sets the entry's access and modification times (a link itself, not its target).
inline void touch(const std::filesystem::path& path, std::int64_t seconds)
{
    timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

}
