#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchFolder.h"
#include "platform/codeidentity/InstallTreeManifest.h"
#include "platform/fs/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>

using namespace kestrovane;

// An install tree's manifest, as the update installer and the peer check read it from a tree that
// anyone could have unpacked.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto& tree = fuzz::freshScratchFolder();
    const auto manifest = tree / InstallTreeManifest::manifestPath;
    std::filesystem::create_directories(manifest.parent_path());
    fuzz::writePrivateFile(manifest, fuzz::text(data, size));

    const FileDescriptor treeFd(::open(tree.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const FileDescriptor manifestFd(::open(manifest.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    fuzz::require(treeFd.get() >= 0 && manifestFd.get() >= 0 && ::fstat(manifestFd.get(), &status) == 0, "the scratch tree opens");
    const auto listing = fuzz::readOrNothing([&] { return InstallTreeManifest::read(treeFd.get(), manifestFd.get(), status, {}); });
    if (listing) {
        fuzz::require(!(*listing)->publisherID.empty(), "a read manifest names its publisher");
        const auto& files = (*listing)->files;
        for (std::size_t index = 1; index < files.size(); ++index)
            fuzz::require(files[index - 1].path < files[index].path, "the files are sorted by path, none twice");
        for (const auto& file : files)
            fuzz::require((*listing)->find(file.path) == &file, "every listed file is found by its path");
    }
    // The tree holds the manifest alone: it verifies only when the manifest lists no file.
    const auto identity = fuzz::readOrNothing([&] { return InstallTreeManifest::verify(tree, {}); });
    fuzz::require(!identity || (listing && (*listing)->files.empty()), "a tree verifies only against a manifest that lists what it holds");
    return 0;
}
