#include "app/storage/ProjectBundleDurableVersionCapture.h"

#include "app/storage/DurableFileContentProof.h"
#include "platform/crypto/Sha256.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"

#include <algorithm>
#include <fcntl.h>

namespace kestrovane::ProjectBundleDurableVersionCapture {

namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

[[noreturn]] void changedDuringWalk(const std::string& path)
{
    throw PosixError(EIO, "capture a package entry that changed during the walk", path);
}

class ManifestWalk {
public:
    explicit ManifestWalk(FileSystem& fileSystem)
        : m_fileSystem(fileSystem)
    {
        m_digest.update(manifestTag);
    }

    void walk(int folder, const std::string& relative)
    {
        auto entries = m_fileSystem.listDirectory(folder);
        std::sort(entries.begin(), entries.end(), [](const auto& left, const auto& right) { return left.name < right.name; });
        for (const auto& entry : entries)
            visit(folder, relative.empty() ? entry.name : relative + "/" + entry.name, entry.name);
    }

    std::uint64_t count() const { return m_count; }
    StoredBytes finish()
    {
        auto digest = m_digest.finish();
        return StoredBytes(digest.begin(), digest.end());
    }

private:
    void visit(int folder, const std::string& relative, const std::string& name)
    {
        auto status = m_fileSystem.statusAt(folder, name);
        ++m_count;
        updateUInt64BigEndian(m_digest, relative.size());
        m_digest.update(relative);
        updateUInt64BigEndian(m_digest, status.fileType());
        updateUInt64BigEndian(m_digest, static_cast<std::uint64_t>(status.size));
        updateUInt64BigEndian(m_digest, static_cast<std::uint64_t>(status.modification.seconds));
        updateUInt64BigEndian(m_digest, static_cast<std::uint64_t>(status.modification.nanoseconds));
        if (status.isDirectory()) {
            auto child = m_fileSystem.openAt(folder, name, folderFlags);
            if (!m_fileSystem.status(child.get()).sameIdentity(status))
                changedDuringWalk(relative);
            walk(child.get(), relative);
        } else if (status.isRegularFile()) {
            auto file = m_fileSystem.openAt(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            auto opened = m_fileSystem.status(file.get());
            if (!opened.sameIdentity(status) || opened.size != status.size || opened.modification != status.modification)
                changedDuringWalk(relative);
            auto content = DurableFileContentProof::digest(file.get(), status.size, m_fileSystem);
            m_digest.update(std::span<const std::uint8_t>(content));
            auto after = m_fileSystem.status(file.get());
            if (after.size != status.size || after.modification != status.modification || after.change != opened.change)
                changedDuringWalk(relative);
        }
        // A link counts with its own status; its target is never followed.
    }

    FileSystem& m_fileSystem;
    Sha256 m_digest;
    std::uint64_t m_count = 1; // the package folder itself
};

}

ProjectBundleDurableVersion capture(const std::filesystem::path& package, FileSystem& fileSystem)
{
    auto root = fileSystem.openAt(AT_FDCWD, package.string(), folderFlags);
    auto before = fileSystem.status(root.get());
    ManifestWalk walk(fileSystem);
    walk.walk(root.get(), "");
    if (!fileSystem.status(root.get()).sameIdentity(before))
        changedDuringWalk(package.string());
    return { ProjectBundleDurableVersion::currentSchemaVersion, DurableTemporaryIdentity::of(before), walk.count(), walk.finish() };
}

ProjectBundleDurableVersion capture(const std::filesystem::path& package)
{
    return capture(package, FileSystem::real());
}

}
