#include "app/diagnostics/updates/tests/UpdateArchives.h"

#include "tests/support/InstallTreeFixture.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <memory>
#include <stdexcept>

namespace kestrovane::test {

std::string tarArchive(const std::vector<ArchiveEntry>& entries)
{
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), archive_write_free);
    archive_write_set_format_pax_restricted(writer.get());
    std::vector<char> buffer(64 * 1024 * 1024);
    size_t used = 0;
    if (archive_write_open_memory(writer.get(), buffer.data(), buffer.size(), &used) != ARCHIVE_OK)
        throw std::runtime_error("cannot open a test archive");
    for (const auto& item : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(entry.get(), item.name.c_str());
        archive_entry_set_perm(entry.get(), item.mode);
        switch (item.kind) {
        case ArchiveEntry::Kind::file:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_size(entry.get(), static_cast<la_int64_t>(item.contents.size()));
            break;
        case ArchiveEntry::Kind::folder:
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            break;
        case ArchiveEntry::Kind::symlink:
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), item.contents.c_str());
            break;
        case ArchiveEntry::Kind::fifo:
            archive_entry_set_filetype(entry.get(), AE_IFIFO);
            break;
        }
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK)
            throw std::runtime_error("cannot write a test archive entry");
        if (item.kind == ArchiveEntry::Kind::file && !item.contents.empty())
            archive_write_data(writer.get(), item.contents.data(), item.contents.size());
    }
    archive_write_close(writer.get());
    return std::string(buffer.data(), used);
}

std::string tarArchiveOfTree(const std::filesystem::path& tree)
{
    std::vector<ArchiveEntry> entries;
    for (const auto& item : std::filesystem::recursive_directory_iterator(tree)) {
        const auto name = item.path().lexically_relative(tree).string();
        struct stat status {};
        ::lstat(item.path().c_str(), &status);
        if (item.is_directory())
            entries.push_back({ name, ArchiveEntry::Kind::folder, {}, 0755 });
        else
            entries.push_back({ name, ArchiveEntry::Kind::file, fileContents(item.path()), static_cast<int>(status.st_mode & 0777) });
    }
    return tarArchive(entries);
}

}
