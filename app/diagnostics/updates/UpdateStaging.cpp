#include "app/diagnostics/updates/UpdateStaging.h"

#include "app/diagnostics/updates/UpdaterError.h"
#include "platform/codeidentity/InstallTreeManifest.h"
#include "platform/codeidentity/InstallTreeSiblings.h"
#include "platform/fs/FileDescriptor.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace kestrovane {

namespace {

constexpr std::size_t maximumEntries = 100000;

[[noreturn]] void refuse(const std::string& message, const std::string& entry = {})
{
    Error::Details details;
    if (!entry.empty())
        details.emplace("entry", entry);
    throw UpdaterError(UpdaterError::Code::stagingFailed, message, std::move(details));
}

// The entry's name as path components, refused when it could leave the staging folder.
std::vector<std::string> componentsOf(std::string_view name)
{
    if (name.empty() || name.front() == '/')
        refuse("The update archive holds an entry with an absolute name.", std::string(name));
    std::vector<std::string> components;
    std::size_t start = 0;
    while (start <= name.size()) {
        auto end = name.find('/', start);
        if (end == std::string_view::npos)
            end = name.size();
        auto component = name.substr(start, end - start);
        if (component == "..")
            refuse("The update archive holds an entry that leads out of its folder.", std::string(name));
        if (!component.empty() && component != ".")
            components.emplace_back(component);
        start = end + 1;
    }
    return components;
}

// The folder of the entry's parent, made on the way without following any link.
FileDescriptor openParent(int root, const std::vector<std::string>& components)
{
    FileDescriptor current(::dup(root));
    for (std::size_t index = 0; index + 1 < components.size(); ++index) {
        const auto& name = components[index];
        if (::mkdirat(current.get(), name.c_str(), 0755) != 0 && errno != EEXIST)
            refuse("The update could not be unpacked.", name);
        FileDescriptor next(::openat(current.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next)
            refuse("The update archive holds a folder that is not one.", name);
        current = std::move(next);
    }
    return current;
}

void writeFile(archive* reader, int parent, const std::string& name, mode_t mode, const std::string& entry)
{
    FileDescriptor file(::openat(parent, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!file)
        refuse("The update archive names one file twice or a file where a folder is.", entry);
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK)
            refuse("The update archive is damaged.", entry);
        if (::pwrite(file.get(), block, size, offset) != static_cast<ssize_t>(size))
            refuse("The update could not be unpacked.", entry);
    }
    // The creation mask may have taken bits away; the archive's own are what the manifest lists.
    if (::fchmod(file.get(), mode) != 0 || ::fsync(file.get()) != 0)
        refuse("The update could not be unpacked.", entry);
}

void unpack(const std::filesystem::path& archivePath, int root)
{
    std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(), archive_read_free);
    archive_read_support_format_tar(reader.get());
    archive_read_support_format_gnutar(reader.get());
    archive_read_support_filter_all(reader.get());
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), 64 * 1024) != ARCHIVE_OK)
        refuse("The update archive cannot be read.");
    archive_entry* entry = nullptr;
    std::size_t count = 0;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK || ++count > maximumEntries)
            refuse("The update archive is damaged.");
        const char* rawName = archive_entry_pathname(entry);
        const std::string name = rawName ? rawName : "";
        const auto components = componentsOf(name);
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry))
            refuse("The update archive holds a link.", name);
        const auto type = archive_entry_filetype(entry);
        if (type != AE_IFREG && type != AE_IFDIR)
            refuse("The update archive holds an entry that is neither a file nor a folder.", name);
        if (components.empty())
            continue;
        auto parent = openParent(root, components);
        if (type == AE_IFDIR) {
            if (::mkdirat(parent.get(), components.back().c_str(), 0755) != 0 && errno != EEXIST)
                refuse("The update could not be unpacked.", name);
            continue;
        }
        const mode_t mode = (archive_entry_perm(entry) & 0100) ? 0755 : 0644;
        writeFile(reader.get(), parent.get(), components.back(), mode, name);
    }
}

void removeTree(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (error)
        refuse("A staging folder of an earlier update could not be removed.");
}

}

std::filesystem::path UpdateStaging::stage(const std::filesystem::path& archive, const std::filesystem::path& installation, std::string_view manifestPublicKey)
{
    const auto staging = InstallTreeSiblings::stagingFolder(installation);
    removeTree(staging);
    if (::mkdir(staging.c_str(), 0755) != 0)
        refuse("The staging folder beside the installation could not be made.");
    try {
        FileDescriptor root(::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!root)
            refuse("The staging folder beside the installation could not be opened.");
        unpack(archive, root.get());
        // What was unpacked replaces the installation whole: nothing in it may be unlisted.
        try {
            InstallTreeManifest::verify(staging, manifestPublicKey, InstallTreeManifest::Unlisted::refusedAnywhere);
        } catch (const InstallTreeError& error) {
            refuse("The unpacked update is not a whole Kestrovane installation: " + error.message());
        }
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove_all(staging, ignored);
        throw;
    }
    return staging;
}

}
