#include "platform/codeidentity/CodeIdentity.h"

#include "platform/codeidentity/OpenInstallTree.h"
#include "platform/fs/TrustedPath.h"

namespace kestrovane {

std::optional<CodeIdentity> CodeIdentity::ofProgram(const std::filesystem::path& tree, std::string_view program,
    std::string_view publicKeyPem, FileDigestCache& cache)
{
    auto opened = OpenInstallTree::open(tree, publicKeyPem, cache);
    return opened ? opened->program(program) : std::nullopt;
}

std::optional<CodeIdentity> CodeIdentity::ofProcess(const ProcessHandle& process, const std::filesystem::path& tree,
    std::string_view publicKeyPem, FileDigestCache& cache)
{
    auto opened = OpenInstallTree::open(tree, publicKeyPem, cache);
    return opened ? opened->process(process) : std::nullopt;
}

std::optional<CodeIdentity> CodeIdentity::ofOpenFile(int fd, const std::filesystem::path& tree, std::string_view program,
    std::string_view publicKeyPem, FileDigestCache& cache)
{
    auto opened = OpenInstallTree::open(tree, publicKeyPem, cache);
    return opened ? opened->openFile(fd, program) : std::nullopt;
}

bool CodeIdentity::satisfies(const CodeRequirement& requirement) const
{
    return identifier == requirement.identifier && (!requirement.teamIdentifier || *requirement.teamIdentifier == teamIdentifier);
}

bool CodeIdentity::treeSatisfies(const std::filesystem::path& tree, const CodeRequirement& requirement,
    std::string_view publicKeyPem, FileDigestCache& cache)
{
    auto opened = OpenInstallTree::open(tree, publicKeyPem, cache);
    return opened && opened->satisfies(requirement);
}

std::optional<std::filesystem::path> CodeIdentity::firstUntrustedFolder(const std::filesystem::path& tree)
{
    for (const char* folder : { "bin", "share/kestrovane" }) {
        if (auto untrusted = TrustedPath::firstUntrustedFolder(tree / folder, OpenInstallTree::isTrustedStatus))
            return untrusted;
    }
    return std::nullopt;
}

}
