#include "app/automation/peer/AutomationBundledHelperVerificationCache.h"
#include "app/automation/peer/AutomationPeerAuthorizer.h"
#include "app/automation/peer/approval/AutomationAgentApprovalReader.h"
#include "platform/codeidentity/CodeIdentity.h"
#include "platform/codeidentity/OpenInstallTree.h"
#include "platform/paths/Paths.h"
#include "platform/process/ProcessHandle.h"

#include <fcntl.h>
#include <time.h>

namespace kestrovane {

namespace {

using SigningIdentity = AutomationPeerAuthorizer::SigningIdentity;
using Context = AutomationCodeIdentityContext;

constexpr std::string_view mainProgram = "kestrovane";

SigningIdentity signingIdentity(const CodeIdentity& identity)
{
    return { .identifier = identity.identifier, .teamIdentifier = identity.teamIdentifier, .cdHash = identity.cdHash };
}

std::filesystem::path mainExecutable(const std::filesystem::path& tree)
{
    return (tree / "bin" / mainProgram).lexically_normal();
}

std::optional<CodeIdentity> processCodeIdentity(const ProcessHandle& process, const Context& context)
{
    return CodeIdentity::ofProcess(process, context.tree, context.publicKeyPem);
}

std::optional<OpenInstallTree> openTree(const std::filesystem::path& tree, const Context& context)
{
    return OpenInstallTree::open(tree, context.publicKeyPem, FileDigestCache::shared());
}

// Our running file must be the verified main program of the tree.
std::optional<SigningIdentity> ownSigningIdentity(const OpenInstallTree& tree, const Context& context)
{
    FileDescriptor own(::open(context.ownExecutable.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    auto identity = own ? tree.openFile(own.get(), mainProgram) : std::nullopt;
    if (!identity)
        return std::nullopt;
    return signingIdentity(*identity);
}

// The static checks that the helper cache remembers: the tree against the application's requirement
// and the tool, at the expected path, against the tool's.
bool helperPassesStaticChecks(const std::filesystem::path& tree, const std::string& helperPath, const CodeRequirement& application,
    const CodeRequirement& tool, const Context& context)
{
    const std::filesystem::path helper(helperPath);
    if (helper.lexically_normal().parent_path() != (tree / "bin").lexically_normal())
        return false;
    auto identity = CodeIdentity::ofProgram(tree, helper.filename().string(), context.publicKeyPem);
    return CodeIdentity::treeSatisfies(tree, application, context.publicKeyPem) && identity && identity->satisfies(tool);
}

}

std::filesystem::path Context::defaultTree()
{
    return Paths::installTree();
}

std::string Context::defaultPublicKey()
{
    return std::string(InstallTreeManifest::builtInPublicKey());
}

std::uint64_t Context::monotonicNanoseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000ull + static_cast<std::uint64_t>(now.tv_nsec);
}

std::optional<std::string> AutomationPeerAuthorizer::canonicalPath(std::string_view path)
{
    return Paths::canonicalPath(path);
}

bool AutomationPeerAuthorizer::validRequirementIdentifier(std::string_view identifier)
{
    return CodeRequirement::isValidIdentifier(identifier);
}

std::optional<CodeRequirement> AutomationPeerAuthorizer::requirement(std::string_view identifier, std::string_view teamIdentifier)
{
    return CodeRequirement::make(identifier, teamIdentifier);
}

std::optional<SigningIdentity> AutomationPeerAuthorizer::runningSelfSigningIdentity(const CodeIdentityContext& context)
{
    auto tree = openTree(context.tree, context);
    return tree ? ownSigningIdentity(*tree, context) : std::nullopt;
}

std::optional<SigningIdentity> AutomationPeerAuthorizer::processSigningIdentity(std::int32_t pid, const CodeIdentityContext& context)
{
    auto handle = ProcessHandle::open(pid);
    auto identity = handle ? processCodeIdentity(*handle, context) : std::nullopt;
    if (!identity)
        return std::nullopt;
    return signingIdentity(*identity);
}

bool AutomationPeerAuthorizer::process(std::int32_t pid, std::string_view requirementText, const CodeIdentityContext& context)
{
    auto compiled = CodeRequirement::compile(requirementText);
    auto handle = compiled ? ProcessHandle::open(pid) : std::nullopt;
    return handle && process(*handle, *compiled, context);
}

bool AutomationPeerAuthorizer::process(const ProcessHandle& handle, const CodeRequirement& requirement, const CodeIdentityContext& context)
{
    auto identity = processCodeIdentity(handle, context);
    return identity && identity->satisfies(requirement);
}

bool AutomationPeerAuthorizer::staticBundle(const std::filesystem::path& tree, const CodeRequirement& requirement, const CodeIdentityContext& context)
{
    return CodeIdentity::treeSatisfies(tree, requirement, context.publicKeyPem);
}

bool AutomationPeerAuthorizer::peerSatisfiesBundledHelperRequirement(const ProcessHandle& peer, const std::string& expectedHelperPath,
    const std::optional<std::string>& bundlePath, const CodeIdentityContext& context)
{
    if (!bundlePath)
        return false;
    auto ownTree = openTree(context.tree, context);
    auto self = ownTree ? ownSigningIdentity(*ownTree, context) : std::nullopt;
    if (!self || !self->teamIdentifier)
        return false;
    const std::filesystem::path tree(*bundlePath);
    const auto executable = mainExecutable(tree);
    std::error_code error;
    if (!std::filesystem::exists(executable, error))
        return false;
    auto tool = requirement(bundledHelperIdentifier, *self->teamIdentifier);
    auto application = requirement(self->identifier, *self->teamIdentifier);
    if (!tool || !application)
        return false;
    auto key = AutomationBundledHelperVerificationKey::make(*bundlePath, executable.string(), expectedHelperPath, *self);
    if (!key)
        return false;
    auto& cache = AutomationBundledHelperVerificationCache::shared();
    if (!cache.contains(*key, context.uptimeNanoseconds())) {
        if (!helperPassesStaticChecks(tree, expectedHelperPath, *application, *tool, context))
            return false;
        auto again = AutomationBundledHelperVerificationKey::make(*bundlePath, executable.string(), expectedHelperPath, *self);
        if (!again || *again != *key)
            return false;
        cache.insert(*key, context.uptimeNanoseconds());
    }
    // Never cached: the tree may be unchanged while the peer runs something else. Judged in the opening
    // that proved our own identity when the tool's tree is ours, as it is for the bundled tool.
    const bool ownTreeHoldsTheTool = tree.lexically_normal() == context.tree.lexically_normal();
    auto helperTree = ownTreeHoldsTheTool ? std::nullopt : openTree(tree, context);
    const OpenInstallTree* judged = ownTreeHoldsTheTool ? &*ownTree : helperTree ? &*helperTree : nullptr;
    auto running = judged ? judged->process(peer) : std::nullopt;
    return running && running->satisfies(*tool);
}

std::optional<AutomationAgentKind> AutomationPeerAuthorizer::approvedAgent(const ProcessSnapshot& snapshot, const AutomationAgentApprovalReader& reader)
{
    auto handle = ProcessHandle::open(snapshot.pid);
    if (!handle)
        return std::nullopt;
    return reader.firstApproved(*handle);
}

std::optional<AutomationAgentKind> AutomationPeerAuthorizer::approvedAgent(const ProcessSnapshot& snapshot, const AncestorRead& read,
    const AutomationAgentApprovalReader& reader)
{
    // The walk's pin is that very process, and the facts were read through it in this authorization;
    // whatever changes of it later, the final re-read of the chain sees.
    if (!read.process || read.process->pid() != snapshot.pid || read.facts.pid != snapshot.pid)
        return approvedAgent(snapshot, reader);
    return reader.firstApproved(*read.process, read.facts);
}

bool AutomationPeerAuthorizer::staticBundleMatchesRunningApplication(const std::filesystem::path& tree, std::string_view expectedIdentifier,
    const CodeIdentityContext& context)
{
    auto self = runningSelfSigningIdentity(context);
    if (!self || self->identifier != expectedIdentifier || !self->teamIdentifier)
        return false;
    auto required = requirement(expectedIdentifier, *self->teamIdentifier);
    return required && staticBundle(tree, *required, context);
}

}
