#include "app/automation/peer/AutomationHostBundleVerificationCache.h"
#include "app/automation/peer/AutomationHostEntryCache.h"
#include "app/automation/peer/AutomationPeerAuthorizer.h"
#include "app/automation/peer/approval/AutomationAgentApprovalReader.h"
#include "app/automation/peer/identity/AutomationLauncherDisplaySanitizer.h"
#include "platform/codeidentity/FileDigestCache.h"
#include "platform/desktop/DesktopEntryIndex.h"
#include "platform/fs/TrustedPath.h"
#include "platform/process/ProcessHandle.h"

#include <array>
#include <sys/stat.h>

namespace kestrovane {

namespace {

namespace fs = std::filesystem;
using ApplicationBundleInfo = AutomationPeerAuthorizer::ApplicationBundleInfo;
using SigningIdentity = AutomationPeerAuthorizer::SigningIdentity;
using ProcessSnapshot = AutomationPeerAuthorizer::ProcessSnapshot;

constexpr std::ptrdiff_t maximumDisplayScalars = 80;
constexpr std::string_view unknownLauncher = "Unknown launcher";
constexpr std::string_view desktopSuffix = ".desktop";
constexpr std::string_view terminalCategory = "TerminalEmulator";

struct KnownHostDefinition {
    AutomationAgentHostKind kind;
    std::string_view identifier;
    std::string_view displayName;
};

// Matched by desktop-file id; any other verified terminal is recognised by its category instead.
constexpr std::array knownHostDefinitions {
    KnownHostDefinition { AutomationAgentHostKind::claudeDesktop, "com.anthropic.claudefordesktop", "Claude" },
    KnownHostDefinition { AutomationAgentHostKind::codexDesktop, "com.openai.codex", "Codex" },
    KnownHostDefinition { AutomationAgentHostKind::ghostty, "com.mitchellh.ghostty", "Ghostty" },
};

// Package-managed: only root can have put it there or changed it.
bool isRootOwned(const struct stat& status)
{
    return TrustedPath::isOwnedByRootOrUser(status, 0);
}

bool isRootOwnedFile(const fs::path& path)
{
    struct stat status {};
    return static_cast<bool>(TrustedPath::openFile(path, status, isRootOwned));
}

// A desktop entry as a host's application record, with the entry itself for what the record leaves out.
struct HostEntry {
    ApplicationBundleInfo info;
    DesktopEntryIndex::Found found;
};

std::optional<HostEntry> hostEntry(const DesktopEntryIndex& index, const std::string& bundlePath, const std::string& expectedExecutablePath)
{
    auto found = index.entryAt(bundlePath);
    if (!found || found->entry.type != "Application" || !found->id.ends_with(desktopSuffix))
        return std::nullopt;
    auto identifier = found->id.substr(0, found->id.size() - desktopSuffix.size());
    auto program = index.programOf(*found);
    if (!AutomationPeerAuthorizer::validRequirementIdentifier(identifier) || !program || program->string() != expectedExecutablePath)
        return std::nullopt;
    auto name = found->entry.name.value_or("");
    ApplicationBundleInfo info { .path = bundlePath,
        .identifier = identifier,
        .executablePath = expectedExecutablePath,
        .displayName = name.empty() ? identifier : name };
    return HostEntry { std::move(info), std::move(*found) };
}

// The running process's executable, opened through its pinned /proc folder.
struct RunningFile {
    FileDescriptor fd;
    struct stat status {};
};

std::optional<RunningFile> runningFile(const ProcessSnapshot& snapshot, const ProcessHandle* pinned)
{
    std::optional<ProcessHandle> opened;
    if (!pinned || pinned->pid() != snapshot.pid) {
        opened = ProcessHandle::open(snapshot.pid);
        pinned = opened ? &*opened : nullptr;
    }
    auto link = pinned ? pinned->executableLinkText() : std::nullopt;
    if (!link || link->ends_with(" (deleted)"))
        return std::nullopt;
    RunningFile running { pinned->openExecutable() };
    if (!running.fd || ::fstat(running.fd.get(), &running.status) != 0)
        return std::nullopt;
    return running;
}

// A host has no publisher: it is known by its desktop-file id and the digest of what it runs.
std::optional<SigningIdentity> hostSigningIdentity(const RunningFile& running, const std::string& identifier)
{
    auto digest = FileDigestCache::shared().digest(running.fd.get(), running.status);
    if (!digest)
        return std::nullopt;
    return SigningIdentity { .identifier = identifier, .teamIdentifier = std::nullopt, .cdHash = { digest->begin(), digest->end() } };
}

// Whether the process runs that very file, not another one at the same path.
bool runsFile(const RunningFile& running, const std::string& executablePath)
{
    struct stat status {};
    return ::stat(executablePath.c_str(), &status) == 0 && status.st_dev == running.status.st_dev && status.st_ino == running.status.st_ino;
}

struct Recognised {
    AutomationAgentHostKind kind;
    std::string name;
};

Recognised recognised(const HostEntry& host)
{
    for (const auto& known : knownHostDefinitions) {
        if (known.identifier == host.info.identifier)
            return { known.kind, std::string(known.displayName) };
    }
    if (host.found.entry.hasCategory(terminalCategory))
        return { AutomationAgentHostKind::terminal, host.info.displayName };
    return { AutomationAgentHostKind::verifiedApplication, host.info.displayName };
}

bool staticHostCheck(const ApplicationBundleInfo& bundle, const CodeRequirement& requirement, const SigningIdentity& identity)
{
    if (requirement.identifier != identity.identifier || requirement.identifier != bundle.identifier)
        return false;
    struct stat status {};
    auto entryFd = TrustedPath::openFile(bundle.path, status, isRootOwned);
    auto entry = entryFd ? DesktopEntry::read(entryFd.get()) : std::nullopt;
    if (!entry || !isRootOwnedFile(bundle.executablePath))
        return false;
    if (!entry->dbusActivatable)
        return true;
    // The service file decides what a D-Bus activatable entry runs, so it must be as trusted.
    auto index = DesktopEntryIndex::fromEnvironment();
    auto found = index.entryAt(bundle.path);
    auto program = found ? index.programOf(*found) : std::nullopt;
    return program && program->string() == bundle.executablePath && found->serviceFile && isRootOwnedFile(*found->serviceFile);
}

// The desktop entry that launches the host: looked for once per host process instance when the walk's
// read of it names one, else afresh.
std::optional<std::string> launchingEntryPath(const ProcessSnapshot& snapshot, const ProcessFacts* walkRead,
    const AutomationPeerAuthorizer::CodeIdentityContext& context)
{
    auto instance = walkRead && walkRead->pid == snapshot.pid ? AutomationRunningProgramInstance::of(*walkRead, context.fileClockNanoseconds())
                                                              : std::nullopt;
    if (!instance)
        return AutomationPeerAuthorizer::outermostApplicationBundlePath(snapshot.executablePath);
    const AutomationHostEntryKey key { .instance = std::move(*instance), .executablePath = snapshot.executablePath };
    auto& cache = AutomationHostEntryCache::shared();
    if (auto kept = cache.find(key, context.uptimeNanoseconds()))
        return *kept;
    auto found = AutomationPeerAuthorizer::outermostApplicationBundlePath(snapshot.executablePath);
    cache.insert(key, found, context.uptimeNanoseconds());
    return found;
}

}

std::optional<std::string> AutomationPeerAuthorizer::outermostApplicationBundlePath(const std::string& executablePath)
{
    if (!fs::path(executablePath).is_absolute())
        return std::nullopt;
    auto found = DesktopEntryIndex::fromEnvironment().entryFor(executablePath);
    if (!found)
        return std::nullopt;
    return found->path.string();
}

std::optional<AutomationPeerAuthorizer::ApplicationBundleInfo> AutomationPeerAuthorizer::applicationBundleInfo(const std::string& bundlePath,
    const std::string& expectedExecutablePath)
{
    auto host = hostEntry(DesktopEntryIndex::fromEnvironment(), bundlePath, expectedExecutablePath);
    if (!host)
        return std::nullopt;
    return host->info;
}

bool AutomationPeerAuthorizer::staticBundleIsVerified(const ApplicationBundleInfo& bundle, const ProcessSnapshot& snapshot,
    const SigningIdentity& identity, std::string_view requirementText, const CodeIdentityContext& context)
{
    auto key = AutomationHostBundleVerificationKey::make(bundle, snapshot, identity);
    if (!key)
        return false;
    auto& cache = AutomationHostBundleVerificationCache::shared();
    if (cache.contains(*key, context.uptimeNanoseconds()))
        return true;
    auto requirement = CodeRequirement::compile(requirementText);
    if (!requirement || !staticHostCheck(bundle, *requirement, identity))
        return false;
    auto again = AutomationHostBundleVerificationKey::make(bundle, snapshot, identity);
    if (!again || *again != *key)
        return false;
    cache.insert(*key, context.uptimeNanoseconds());
    return true;
}

std::optional<AutomationAgentHostIdentity> AutomationPeerAuthorizer::verifiedApplicationHostIdentity(const ProcessSnapshot& snapshot,
    const CodeIdentityContext& context, const ProcessHandle* pinned, const ProcessFacts* walkRead)
{
    auto bundlePath = launchingEntryPath(snapshot, walkRead, context);
    auto host = bundlePath ? hostEntry(DesktopEntryIndex::fromEnvironment(), *bundlePath, snapshot.executablePath) : std::nullopt;
    auto running = host ? runningFile(snapshot, pinned) : std::nullopt;
    auto identity = running ? hostSigningIdentity(*running, host->info.identifier) : std::nullopt;
    if (!identity || identity->identifier != host->info.identifier)
        return std::nullopt;
    const auto [kind, name] = recognised(*host);
    auto requirement = CodeRequirement::make(identity->identifier, std::nullopt);
    if (!requirement || !runsFile(*running, host->info.executablePath)
        || !staticBundleIsVerified(host->info, snapshot, *identity, requirement->text(), context))
        return std::nullopt;
    return AutomationAgentHostIdentity { .kind = kind,
        .displayName = AutomationLauncherDisplaySanitizer::label(name, host->info.identifier, maximumDisplayScalars),
        .executablePath = snapshot.executablePath,
        .bundlePath = host->info.path,
        .signingIdentifier = identity->identifier,
        .teamIdentifier = std::nullopt,
        .cdHash = identity->cdHash };
}

std::optional<AutomationPeerAuthorizer::AgentHost> AutomationPeerAuthorizer::agentHost(const std::vector<ProcessSnapshot>& ancestors,
    const AutomationAgentApprovalReader& reader, const CodeIdentityContext& context)
{
    return agentHost(ancestors, {}, reader, context);
}

std::optional<AutomationPeerAuthorizer::AgentHost> AutomationPeerAuthorizer::agentHost(const std::vector<ProcessSnapshot>& ancestors,
    const std::vector<AncestorRead>& reads, const AutomationAgentApprovalReader& reader, const CodeIdentityContext& context)
{
    if (ancestors.size() < 2)
        return std::nullopt;
    const auto& candidate = ancestors[ancestors.size() - 2];
    const auto* read = reads.size() == ancestors.size() ? &reads[ancestors.size() - 2] : nullptr;
    auto identity = verifiedApplicationHostIdentity(candidate, context, read ? read->process.get() : nullptr, read ? &read->facts : nullptr);
    if (!identity) {
        identity = AutomationAgentHostIdentity { .kind = AutomationAgentHostKind::unverifiedLauncher,
            .displayName = AutomationLauncherDisplaySanitizer::label(fs::path(candidate.executablePath).filename().string(), unknownLauncher,
                maximumDisplayScalars),
            .executablePath = candidate.executablePath };
    }
    auto agent = read ? approvedAgent(candidate, *read, reader) : approvedAgent(candidate, reader);
    return AgentHost { .snapshot = candidate, .identity = std::move(*identity), .agent = agent };
}

}
