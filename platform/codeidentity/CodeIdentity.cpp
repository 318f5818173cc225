#include "platform/codeidentity/CodeIdentity.h"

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

// Only root and this user may be able to change what we trust.
bool isTrustedStatus(const struct stat& status)
{
    return TrustedPath::isOwnedByRootOrUser(status, ::geteuid());
}

FileDescriptor openTrustedPath(const std::filesystem::path& path, int startFd = -1)
{
    return TrustedPath::openFolder(path, isTrustedStatus, startFd);
}

// A trusted regular file with one link, opened without following a link.
FileDescriptor openTrustedFile(int folderFd, const std::string& name, struct stat& status)
{
    auto file = TrustedPath::openFile(folderFd, name, status, isTrustedStatus);
    if (!file || status.st_nlink != 1)
        return {};
    return file;
}

bool matchesListing(int fd, const struct stat& status, const InstallTreeManifest::ListedFile& listed, FileDigestCache& cache)
{
    const bool executable = (status.st_mode & S_IXUSR) != 0;
    if (static_cast<std::uint64_t>(status.st_size) != listed.size || executable != listed.executable)
        return false;
    auto digest = cache.digest(fd, status);
    return digest && *digest == listed.sha256;
}

// The tree opened with its manifest read, both trusted.
struct OpenTree {
    FileDescriptor fd;
    InstallTreeManifest::Listing listing;
};

std::optional<OpenTree> openTree(const std::filesystem::path& tree, std::string_view publicKeyPem)
{
    auto treeFd = openTrustedPath(tree);
    if (!treeFd)
        return std::nullopt;
    const std::filesystem::path manifest(InstallTreeManifest::manifestPath);
    auto folder = openTrustedPath(manifest.parent_path(), treeFd.get());
    struct stat status {};
    if (!folder || !openTrustedFile(folder.get(), manifest.filename().string(), status))
        return std::nullopt;
    try {
        auto listing = InstallTreeManifest::read(treeFd.get(), publicKeyPem);
        if (!CodeRequirement::isValidTeamIdentifier(listing.publisherID))
            return std::nullopt;
        return OpenTree { std::move(treeFd), std::move(listing) };
    } catch (const InstallTreeError&) {
        return std::nullopt;
    }
}

std::optional<std::string> bundleIdentifier(const OpenTree& tree, FileDigestCache& cache)
{
    const auto* listed = tree.listing.find(bundleInfoPath);
    const std::filesystem::path path(bundleInfoPath);
    auto folder = openTrustedPath(path.parent_path(), tree.fd.get());
    struct stat status {};
    auto file = folder ? openTrustedFile(folder.get(), path.filename().string(), status) : FileDescriptor();
    if (!listed || !file || !matchesListing(file.get(), status, *listed, cache))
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
        return identifier->second;
    } catch (const BundleDictionaryError&) {
        return std::nullopt;
    }
}

struct VerifiedProgram {
    CodeIdentity identity;
    struct stat status;
};

std::optional<VerifiedProgram> verifyProgram(const OpenTree& tree, std::string_view program, FileDigestCache& cache)
{
    if (program.empty() || program.find('/') != std::string_view::npos || program == "." || program == "..")
        return std::nullopt;
    const auto* listed = tree.listing.find(std::string(programFolder) + std::string(program));
    auto folder = openTrustedPath("bin", tree.fd.get());
    VerifiedProgram verified {};
    auto file = folder ? openTrustedFile(folder.get(), std::string(program), verified.status) : FileDescriptor();
    if (!listed || !file || !matchesListing(file.get(), verified.status, *listed, cache))
        return std::nullopt;
    auto identifier = program == mainProgram ? bundleIdentifier(tree, cache) : std::optional<std::string>(program);
    if (!identifier || !CodeRequirement::isValidIdentifier(*identifier))
        return std::nullopt;
    verified.identity = { .identifier = *identifier, .teamIdentifier = tree.listing.publisherID,
        .cdHash = { listed->sha256.begin(), listed->sha256.end() } };
    return verified;
}

bool isSameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec
        && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}

std::optional<CodeIdentity> CodeIdentity::ofProgram(const std::filesystem::path& tree, std::string_view program,
    std::string_view publicKeyPem, FileDigestCache& cache)
{
    auto opened = openTree(tree, publicKeyPem);
    auto verified = opened ? verifyProgram(*opened, program, cache) : std::nullopt;
    if (!verified)
        return std::nullopt;
    return verified->identity;
}

std::optional<CodeIdentity> CodeIdentity::ofProcess(const ProcessHandle& process, const std::filesystem::path& tree,
    std::string_view publicKeyPem, FileDigestCache& cache)
{
    constexpr std::string_view deleted = " (deleted)";
    auto link = process.executableLinkText();
    if (!link || link->ends_with(deleted))
        return std::nullopt;
    auto running = process.openExecutable();
    if (!running)
        return std::nullopt;
    return ofOpenFile(running.get(), tree, std::filesystem::path(*link).filename().string(), publicKeyPem, cache);
}

std::optional<CodeIdentity> CodeIdentity::ofOpenFile(int fd, const std::filesystem::path& tree, std::string_view program,
    std::string_view publicKeyPem, FileDigestCache& cache)
{
    struct stat runningStatus {};
    if (::fstat(fd, &runningStatus) != 0)
        return std::nullopt;
    auto opened = openTree(tree, publicKeyPem);
    auto verified = opened ? verifyProgram(*opened, program, cache) : std::nullopt;
    if (!verified || !isSameFile(verified->status, runningStatus))
        return std::nullopt;
    return verified->identity;
}

bool CodeIdentity::satisfies(const CodeRequirement& requirement) const
{
    return identifier == requirement.identifier && (!requirement.teamIdentifier || *requirement.teamIdentifier == teamIdentifier);
}

bool CodeIdentity::treeSatisfies(const std::filesystem::path& tree, const CodeRequirement& requirement,
    std::string_view publicKeyPem, FileDigestCache& cache)
{
    auto opened = openTree(tree, publicKeyPem);
    if (!opened)
        return false;
    for (const auto& file : opened->listing.files) {
        std::string_view path = file.path;
        if (!path.starts_with(programFolder) || path.find('/', programFolder.size()) != std::string_view::npos)
            continue;
        if (!verifyProgram(*opened, path.substr(programFolder.size()), cache))
            return false;
    }
    auto main = verifyProgram(*opened, mainProgram, cache);
    return main && main->identity.satisfies(requirement);
}

std::optional<std::filesystem::path> CodeIdentity::firstUntrustedFolder(const std::filesystem::path& tree)
{
    for (const char* folder : { "bin", "share/kestrovane" }) {
        if (auto untrusted = TrustedPath::firstUntrustedFolder(tree / folder, isTrustedStatus))
            return untrusted;
    }
    return std::nullopt;
}

}
