#include "platform/codeidentity/OpenInstallTree.h"

#include "platform/fs/TrustedPath.h"
#include "platform/paths/BundleDictionary.h"
#include "platform/process/ProcessHandle.h"

#include <fcntl.h>
#include <unistd.h>

namespace kestrovane {

namespace {

constexpr std::string_view mainProgram = "kestrovane";
constexpr std::string_view bundleInfoPath = BundleDictionary::relativePath;
constexpr std::string_view programFolder = "bin/";

FileDescriptor openTrustedPath(const std::filesystem::path& path, int startFd = -1)
{
    return TrustedPath::openFolder(path, OpenInstallTree::isTrustedStatus, startFd);
}

// A trusted regular file with one link, opened without following a link.
FileDescriptor openTrustedFile(int folderFd, const std::string& name, struct stat& status)
{
    auto file = TrustedPath::openFile(folderFd, name, status, OpenInstallTree::isTrustedStatus);
    if (!file || status.st_nlink != 1)
        return {};
    return file;
}

// The status of what openTrustedFile would open, taken without opening it: the status is all that
// judges a file whose contents are known by its identity.
bool isTrustedFile(int folderFd, const std::string& name, struct stat& status)
{
    return ::fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)
        && OpenInstallTree::isTrustedStatus(status) && status.st_nlink == 1;
}

bool isSameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec
        && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Opens the file whose status isTrustedFile just took; not open when it is no longer that very file.
FileDescriptor openSameTrustedFile(int folderFd, const std::string& name, const struct stat& status)
{
    struct stat opened {};
    auto file = openTrustedFile(folderFd, name, opened);
    if (!file || !isSameFile(opened, status))
        return {};
    return file;
}

// Whether the file of that name, whose status isTrustedFile just took, is the listed file. A digest kept
// for that very file's identity is taken without opening it; else the file is opened and hashed.
bool matchesListing(int folderFd, const std::string& name, const struct stat& status, const InstallTreeManifest::ListedFile& listed,
    FileDigestCache& cache)
{
    const bool executable = (status.st_mode & S_IXUSR) != 0;
    if (static_cast<std::uint64_t>(status.st_size) != listed.size || executable != listed.executable)
        return false;
    auto digest = cache.known(status);
    if (!digest) {
        auto file = openSameTrustedFile(folderFd, name, status);
        digest = file ? cache.digest(file.get(), status) : std::nullopt;
    }
    return digest && *digest == listed.sha256;
}

}

bool OpenInstallTree::isTrustedStatus(const struct stat& status)
{
    return TrustedPath::isOwnedByRootOrUser(status, ::geteuid());
}

OpenInstallTree::OpenInstallTree(FileDescriptor tree, FileDescriptor resources, std::shared_ptr<const InstallTreeManifest::Listing> listing,
    FileDigestCache& digests)
    : m_tree(std::move(tree))
    , m_resources(std::move(resources))
    , m_programs(openTrustedPath("bin", m_tree.get()))
    , m_listing(std::move(listing))
    , m_digests(&digests)
{
}

std::optional<OpenInstallTree> OpenInstallTree::open(const std::filesystem::path& tree, std::string_view publicKeyPem, FileDigestCache& digests)
{
    auto treeFd = openTrustedPath(tree);
    if (!treeFd)
        return std::nullopt;
    const std::filesystem::path manifest(InstallTreeManifest::manifestPath);
    auto folder = openTrustedPath(manifest.parent_path(), treeFd.get());
    struct stat status {};
    auto file = folder ? openTrustedFile(folder.get(), manifest.filename().string(), status) : FileDescriptor();
    if (!file)
        return std::nullopt;
    try {
        // Read through the very descriptor whose owner and links were checked.
        auto listing = InstallTreeManifest::read(treeFd.get(), file.get(), status, publicKeyPem);
        if (!CodeRequirement::isValidTeamIdentifier(listing->publisherID))
            return std::nullopt;
        return OpenInstallTree(std::move(treeFd), std::move(folder), std::move(listing), digests);
    } catch (const InstallTreeError&) {
        return std::nullopt;
    }
}

std::optional<std::string> OpenInstallTree::bundleIdentifier() const
{
    const auto* listed = m_listing->find(bundleInfoPath);
    // The resources folder opened for the manifest holds the bundle's information too.
    static_assert(InstallTreeManifest::manifestPath.substr(0, InstallTreeManifest::manifestPath.rfind('/'))
        == bundleInfoPath.substr(0, bundleInfoPath.rfind('/')));
    const auto name = std::filesystem::path(bundleInfoPath).filename().string();
    struct stat status {};
    if (!listed || !m_resources || !isTrustedFile(m_resources.get(), name, status)
        || !matchesListing(m_resources.get(), name, status, *listed, *m_digests))
        return std::nullopt;
    // Its identifier, read before from this very file, is what reading it again would find.
    if (auto known = m_digests->knownReading(status, listed->sha256))
        return known;
    auto file = openSameTrustedFile(m_resources.get(), name, status);
    if (!file)
        return std::nullopt;
    try {
        // Read through the very descriptor that was checked, and hashed again: the bytes decoded are
        // the bytes the manifest lists.
        auto bytes = BundleDictionary::readBytes(file.get());
        if (Sha256::hash(bytes) != listed->sha256)
            return std::nullopt;
        auto strings = BundleDictionary::decode(bytes);
        auto identifier = strings.find(BundleDictionary::identifierKey);
        if (identifier == strings.end())
            return std::nullopt;
        struct stat after {};
        if (::fstat(file.get(), &after) == 0)
            m_digests->keepReading(status, after, listed->sha256, identifier->second);
        return identifier->second;
    } catch (const BundleDictionaryError&) {
        return std::nullopt;
    }
}

std::optional<OpenInstallTree::Verified> OpenInstallTree::verifyAfresh(std::string_view name) const
{
    if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..")
        return std::nullopt;
    const auto* listed = m_listing->find(std::string(programFolder) + std::string(name));
    const std::string file(name);
    Verified verified {};
    if (!listed || !m_programs || !isTrustedFile(m_programs.get(), file, verified.status)
        || !matchesListing(m_programs.get(), file, verified.status, *listed, *m_digests))
        return std::nullopt;
    auto identifier = name == mainProgram ? bundleIdentifier() : std::optional<std::string>(name);
    if (!identifier || !CodeRequirement::isValidIdentifier(*identifier))
        return std::nullopt;
    verified.identity = { .identifier = *identifier, .teamIdentifier = m_listing->publisherID,
        .cdHash = { listed->sha256.begin(), listed->sha256.end() } };
    return verified;
}

const std::optional<OpenInstallTree::Verified>& OpenInstallTree::verify(std::string_view name) const
{
    if (auto found = m_verified.find(name); found != m_verified.end())
        return found->second;
    return m_verified.emplace(std::string(name), verifyAfresh(name)).first->second;
}

std::optional<CodeIdentity> OpenInstallTree::program(std::string_view name) const
{
    const auto& verified = verify(name);
    if (!verified)
        return std::nullopt;
    return verified->identity;
}

std::optional<CodeIdentity> OpenInstallTree::openFile(int fd, std::string_view name) const
{
    struct stat runningStatus {};
    if (::fstat(fd, &runningStatus) != 0)
        return std::nullopt;
    return fileOfStatus(runningStatus, name);
}

std::optional<CodeIdentity> OpenInstallTree::fileOfStatus(const struct stat& runningStatus, std::string_view name) const
{
    const auto& verified = verify(name);
    if (!verified || !isSameFile(verified->status, runningStatus))
        return std::nullopt;
    return verified->identity;
}

std::optional<CodeIdentity> OpenInstallTree::process(const ProcessHandle& process) const
{
    constexpr std::string_view deleted = " (deleted)";
    auto link = process.executableLinkText();
    if (!link || link->ends_with(deleted))
        return std::nullopt;
    struct stat running {};
    if (!process.executableStatus(running))
        return std::nullopt;
    return fileOfStatus(running, std::filesystem::path(*link).filename().string());
}

bool OpenInstallTree::satisfies(const CodeRequirement& requirement) const
{
    for (const auto& file : m_listing->files) {
        std::string_view path = file.path;
        if (!path.starts_with(programFolder) || path.find('/', programFolder.size()) != std::string_view::npos)
            continue;
        if (!verify(path.substr(programFolder.size())))
            return false;
    }
    auto main = program(mainProgram);
    return main && main->satisfies(requirement);
}

}
