#include "app/setup/registration/AutomationPluginRegistrationCacheRemoval.h"

#include "app/setup/registration/AutomationMCPRegistrationMetadata.h"
#include "platform/fs/OpenFlags.h"
#include "platform/fs/PosixError.h"
#include "platform/json/JsonParsing.h"
#include "platform/uuid/Uuid.h"

#include <algorithm>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

namespace kestrovane::AutomationPluginRegistration {

namespace {

namespace fs = std::filesystem;
using AutomationMCPRegistration::Agent;
using AutomationMCPRegistration::SetupFileRemoval;

[[noreturn]] void removalFailure(Failure::Kind kind)
{
    throw Failure(kind);
}

[[noreturn]] void cleanupIncompleteAt(const fs::path& path)
{
    throw AutomationMCPRegistration::Failure::cleanupIncomplete(path.string());
}

// What one folder's removal works with once it is where it is emptied.
struct RemovalPlan {
    // The folder being emptied: the version folder's quarantine.
    fs::path work;
    // The payload files and the client's bookkeeping; the payload's bytes where both name a path.
    std::map<std::string, std::string> files;
    // The removal of each file, bound to the entry as it was examined.
    std::map<std::string, SetupFileRemoval::Removal> removals;
    // The folders below the working folder to remove once their files are gone.
    std::set<std::string> folders;
};

// The object at the path, when lstat finds it.
std::optional<FileStatus> lookedUp(const fs::path& path, FileSystem& fileSystem)
{
    try {
        return fileSystem.statusAtIfPresent(AT_FDCWD, path.string());
    } catch (const PosixError&) {
        return std::nullopt;
    }
}

bool isRemembered(const std::optional<FileStatus>& status, const FileStatus& remembered)
{
    return status && status->device == remembered.device && status->inode == remembered.inode;
}

// Moves the version folder to a fresh quarantine beside it and answers the quarantine, provided the
// same folder arrived there holding exactly the files; otherwise it goes back.
fs::path movedToQuarantine(const fs::path& folder, const FileStatus& remembered, const std::map<std::string, std::string>& files,
    const ConfigurationFileAccess& access)
{
    auto& fileSystem = access.fileSystem;
    const auto quarantine = folder.parent_path() / (std::string(cacheQuarantinePrefix) + Uuid::random().string());
    try {
        fileSystem.renameNoReplace(AT_FDCWD, folder.string(), AT_FDCWD, quarantine.string());
    } catch (const PosixError&) {
        removalFailure(Failure::Kind::changed);
    }
    bool arrived = false;
    try {
        arrived = isRemembered(lookedUp(quarantine, fileSystem), remembered) && regularFiles(quarantine, false, false, access) == files;
    } catch (const Error&) {
        arrived = false;
    }
    if (arrived)
        return quarantine;
    try {
        fileSystem.renameNoReplace(AT_FDCWD, quarantine.string(), AT_FDCWD, folder.string());
    } catch (const PosixError&) {
        cleanupIncompleteAt(quarantine);
    }
    removalFailure(Failure::Kind::changed);
}

void addFoldersAbove(const std::string& path, std::set<std::string>& folders)
{
    for (auto slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        folders.insert(path.substr(0, slash));
}

// Every file claimed as the regular file with its expected bytes, and the folders above them; nothing is
// deleted here. In a quarantine, a removal that stopped may have left the empty folders of files already
// gone: the folders above every file the receipt lists are removed too, where they are empty.
RemovalPlan planned(fs::path work, std::map<std::string, std::string> files, bool alreadyQuarantined, bool removingEmptyClaudeUsageDirectory,
    const SetupFileRemoval& fileRemoval, const ConfigurationFileAccess& access)
{
    RemovalPlan plan { .work = std::move(work), .files = std::move(files) };
    if (removingEmptyClaudeUsageDirectory)
        plan.folders.insert(".in_use");
    if (const auto receipt = plan.files.find(std::string(cacheReceiptName)); alreadyQuarantined && receipt != plan.files.end()) {
        try {
            for (const auto& listed : CacheReceipt::decode(parseJson(receipt->second)).files)
                addFoldersAbove(listed.first, plan.folders);
        } catch (const Error&) {
        }
    }
    for (const auto& [path, bytes] : plan.files) {
        const auto file = plan.work / path;
        checkDirectoryChain(file.parent_path(), plan.work, false, access);
        auto removal = fileRemoval.claimRegularFile ? fileRemoval.claimRegularFile(file, plan.work, AutomationMCPRegistration::sha256Hex(bytes))
                                                    : SetupFileRemoval::Removal {};
        if (!removal)
            cleanupIncompleteAt(plan.work);
        plan.removals.emplace(path, std::move(removal));
        addFoldersAbove(path, plan.folders);
    }
    return plan;
}

// The bookkeeping first, then the payload, each in ascending order, and the receipt last.
std::vector<std::string> deletionOrder(const std::map<std::string, std::string>& payload, const std::map<std::string, std::string>& clientBookkeeping)
{
    std::vector<std::string> order;
    for (const auto& file : clientBookkeeping) {
        if (!payload.contains(file.first))
            order.push_back(file.first);
    }
    for (const auto& file : payload) {
        if (file.first != cacheReceiptName)
            order.push_back(file.first);
    }
    if (payload.contains(std::string(cacheReceiptName)))
        order.emplace_back(cacheReceiptName);
    return order;
}

void deleteFiles(const RemovalPlan& plan, const std::vector<std::string>& order, const ConfigurationFileAccess& access)
{
    for (const auto& path : order) {
        checkDirectoryChain((plan.work / path).parent_path(), plan.work, false, access);
        // The receipt is what makes the folder claimable again; it goes only when nothing else is left.
        if (path == cacheReceiptName) {
            const auto left = regularFiles(plan.work, false, false, access);
            if (left.size() != 1 || !left.contains(path))
                removalFailure(Failure::Kind::changed);
        }
        const auto removal = plan.removals.find(path);
        if (removal == plan.removals.end())
            removalFailure(Failure::Kind::changed);
        removal->second();
    }
}

void deleteFolders(const RemovalPlan& plan, const ConfigurationFileAccess& access)
{
    std::vector<std::string> folders(plan.folders.begin(), plan.folders.end());
    // A folder's path is longer than its parent's, so the deeper one goes first.
    std::ranges::stable_sort(folders, std::ranges::greater {}, [](const std::string& path) { return path.size(); });
    for (const auto& folder : folders) {
        checkDirectoryChain(plan.work / folder, plan.work, false, access);
        // A folder that is not empty stays; what is left in it stops the working folder's removal.
        try {
            access.fileSystem.unlinkAt(AT_FDCWD, (plan.work / folder).string(), AT_REMOVEDIR);
        } catch (const PosixError&) {
        }
    }
    try {
        access.fileSystem.unlinkAt(AT_FDCWD, plan.work.string(), AT_REMOVEDIR);
    } catch (const PosixError&) {
        removalFailure(Failure::Kind::changed);
    }
}

// After a failed deletion, the receipt goes back into the same folder when it is gone from there, so
// that the next pass can claim what is left.
void restoreReceipt(const RemovalPlan& plan, const FileStatus& remembered, const std::map<std::string, std::string>& payload, FileSystem& fileSystem)
{
    const auto receipt = payload.find(std::string(cacheReceiptName));
    if (receipt == payload.end() || !isRemembered(lookedUp(plan.work, fileSystem), remembered))
        return;
    try {
        if (fileSystem.statusAtIfPresent(AT_FDCWD, (plan.work / cacheReceiptName).string()))
            return;
        createPrivateFile(receipt->second, plan.work / cacheReceiptName, false, fileSystem);
    } catch (const Error&) {
    }
}

}

void removeOwnedCaches(Agent agent, const fs::path& home, const std::optional<std::string>& keepingVersion, const SetupFileRemoval& fileRemoval,
    const ConfigurationFileAccess& access, const UsageMarkerLiveness& liveness)
{
    const auto parent = cacheParent(agent, home);
    checkDirectoryChain(parent, home, false, access);
    auto& fileSystem = access.fileSystem;
    if (!fileSystem.statusAtIfPresent(AT_FDCWD, parent.string()))
        return;
    const auto entries = fileSystem.listDirectory(fileSystem.openAt(AT_FDCWD, parent.string(), folderOpenFlags).get());
    const auto kept = keepingVersion ? std::optional(cacheFolder(agent, home, *keepingVersion).lexically_normal()) : std::nullopt;
    for (const auto& entry : entries) {
        const auto folder = parent / entry.name;
        if (kept && folder.lexically_normal() == *kept)
            continue;
        const bool isQuarantine = entry.name.starts_with(cacheQuarantinePrefix);
        if (!isQuarantine && !validVersion(entry.name))
            removalFailure(Failure::Kind::conflicting);
        const auto contents = cacheContents(folder, agent, false, false, access, liveness);
        validateCacheReceipt(contents.files, isQuarantine);
        if (contents.isInUse) {
            // A running client still loads it: it goes in a later pass once a newer version is in place.
            if (kept && !isQuarantine)
                continue;
            cleanupIncompleteAt(folder);
        }
        removeClaimedCache(folder, contents.files, isQuarantine, contents.hasClaudeUsageDirectory, contents.clientBookkeeping, fileRemoval, access);
    }
    if (keepingVersion || !fileRemoval.claimRegularFile)
        return;
    // The version parent and the marketplace's folder above it bear the marketplace's names, so once
    // emptied they are setup's and go; the agent's own cache folder above them stays.
    for (auto folder = parent; folder != parent.parent_path().parent_path(); folder = folder.parent_path()) {
        try {
            fileSystem.unlinkAt(AT_FDCWD, folder.string(), AT_REMOVEDIR);
        } catch (const PosixError&) {
            return;
        }
    }
}

void removeClaimedCache(const fs::path& folder, const std::map<std::string, std::string>& payload, bool alreadyQuarantined,
    bool removingEmptyClaudeUsageDirectory, const std::map<std::string, std::string>& clientBookkeeping, const SetupFileRemoval& fileRemoval,
    const ConfigurationFileAccess& access)
{
    auto files = payload;
    files.insert(clientBookkeeping.begin(), clientBookkeeping.end());

    auto& fileSystem = access.fileSystem;
    const auto status = lookedUp(folder, fileSystem);
    if (!status || !status->isDirectory() || status->owner != access.ownerOnlyWrite.user())
        removalFailure(Failure::Kind::conflicting);
    auto work = alreadyQuarantined ? folder : movedToQuarantine(folder, *status, files, access);

    const auto plan = planned(std::move(work), std::move(files), alreadyQuarantined, removingEmptyClaudeUsageDirectory, fileRemoval, access);
    try {
        deleteFiles(plan, deletionOrder(payload, clientBookkeeping), access);
        deleteFolders(plan, access);
    } catch (...) {
        restoreReceipt(plan, *status, payload, fileSystem);
        cleanupIncompleteAt(plan.work);
    }
}

}
