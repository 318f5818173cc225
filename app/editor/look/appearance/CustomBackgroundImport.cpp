#include "app/editor/look/appearance/CustomBackgroundImport.h"

#include "platform/fs/FileDescriptor.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/log/Log.h"
#include "platform/uuid/Uuid.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace kestrovane {

namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The folder, made when missing, opened only when it is no link.
FileDescriptor openFolder(FileSystem& files, int parent, const std::string& name)
{
    if (auto opened = files.openAtIfPresent(parent, name, folderFlags))
        return std::move(*opened);
    try {
        files.makeDirectoryAt(parent, name, 0700);
    } catch (const PosixError& error) {
        if (error.errorNumber() != EEXIST)
            throw;
    }
    return files.openAt(parent, name, folderFlags);
}

}

std::filesystem::path CustomBackgroundImport::copyName(const std::filesystem::path& source)
{
    std::string name = Uuid::random().string();
    const std::string extension = source.filename().extension().string();
    if (extension.size() > 1)
        name += extension;
    return name;
}

std::optional<std::filesystem::path> CustomBackgroundImport::copy(const std::filesystem::path& source, const std::filesystem::path& supportDirectory,
    FileSystem& files)
{
    const std::string name = copyName(source).string();
    const std::string temporary = "." + name + ".partial";
    std::optional<FileDescriptor> folder;
    try {
        FileDescriptor input = files.openAt(AT_FDCWD, source.string(), O_RDONLY | O_CLOEXEC);
        if (!S_ISREG(files.status(input.get()).mode))
            throw PosixError(EINVAL, "open", {});
        FileDescriptor support = files.openAt(AT_FDCWD, supportDirectory.string(), folderFlags);
        folder = openFolder(files, support.get(), folderName);
        FileDescriptor output = files.openAt(folder->get(), temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        try {
            files.copyBytes(input.get(), output.get(), 1 << 16, off_t(0));
            files.sync(output.get());
            files.renameNoReplace(folder->get(), temporary, folder->get(), name);
            files.sync(folder->get());
        } catch (...) {
            try {
                files.unlinkAt(folder->get(), temporary);
            } catch (const PosixError&) {
            }
            throw;
        }
        return supportDirectory / folderName / name;
    } catch (const PosixError& error) {
        Log("CustomBackgrounds").error("The picked picture could not be copied; it is used where it is",
            { publicField("errno", error.errorNumber()) });
        return std::nullopt;
    }
}

}
