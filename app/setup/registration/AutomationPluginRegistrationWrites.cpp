#include "app/setup/registration/AutomationPluginRegistrationWrites.h"

#include "app/setup/registration/AutomationMCPRegistrationCompareAndWrite.h"
#include "app/setup/registration/AutomationMCPRegistrationGuardedRemoval.h"
#include "app/setup/registration/AutomationMCPRegistrationJournal.h"
#include "app/setup/registration/AutomationMCPRegistrationRecovery.h"
#include "app/setup/registration/AutomationMCPRegistrationSnapshots.h"
#include "app/setup/registration/AutomationPluginRegistrationClaudeEdits.h"
#include "app/setup/registration/AutomationPluginRegistrationCodexEdits.h"
#include "app/setup/registration/AutomationPluginRegistrationJSON.h"
#include "app/setup/registration/AutomationPluginRegistrationNames.h"
#include "app/setup/registration/AutomationPluginRegistrationPackage.h"

#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>
#include <string_view>

namespace kestrovane::AutomationPluginRegistration {

namespace {

namespace fs = std::filesystem;
using AutomationMCPRegistration::Agent;
using AutomationMCPRegistration::ConfigurationSnapshot;
using AutomationMCPRegistration::CreatedEntries;
using nlohmann::json;
using AutomationMCPRegistration::Runtime;

ConfigurationFileAccess accessOf(const Runtime& runtime)
{
    return { .fileSystem = runtime.fileManager };
}

ConfigurationSnapshot readBack(const fs::path& target, const ConfigurationFileAccess& access)
{
    return AutomationMCPRegistration::readSecureSnapshot(target, false, preservedXattrs, access);
}

// The file as an edit sees it: its folders checked as far as they exist, whatever a stopped
// transaction left of it finished or undone, then read.
ConfigurationSnapshot currentSnapshot(Agent agent, std::string_view relativePath, const Runtime& runtime)
{
    const auto access = accessOf(runtime);
    const auto target = runtime.homeDirectory / relativePath;
    checkDirectoryChain(target.parent_path(), runtime.homeDirectory, false, access);
    AutomationMCPRegistration::recoverPendingTransaction(agent, runtime.homeDirectory, runtime.transactionFaultHook, target, access);
    return readBack(target, access);
}

std::vector<std::string_view> connectionOrder(Agent agent)
{
    if (agent == Agent::codex)
        return { codexConfigurationFile };
    return { claudeKnownMarketplacesFile, claudeInstalledPluginsFile, claudeSettingsFile };
}

std::vector<std::string_view> removalOrder(Agent agent)
{
    if (agent == Agent::codex)
        return { codexConfigurationFile };
    return { claudeSettingsFile, claudeInstalledPluginsFile, claudeKnownMarketplacesFile };
}

std::string editedContent(Agent agent, const ConfigurationSnapshot& snapshot, std::string_view relativePath, const fs::path& marketplace,
    const std::optional<std::string>& version, const fs::path& home, bool removing, bool includingClaudePermissionRule)
{
    if (agent == Agent::codex)
        return codexConfiguration(snapshot.data, marketplace, removing, snapshot.url.string());
    return claudeConfiguration(snapshot.data, relativePath, marketplace, version, home, removing, includingClaudePermissionRule);
}

bool isJSONFile(Agent agent)
{
    return agent == Agent::claudeCode;
}

// The JSON file's bytes with each of the members taken out that holds an empty object or array, the
// deepest first so that a member emptied by that goes too; the bytes themselves when none goes.
std::string withoutEmptiedMembers(const std::string& data, const std::set<CreatedEntries::MemberPath>& members)
{
    auto root = jsonObject(data);
    std::vector<CreatedEntries::MemberPath> deepestFirst(members.begin(), members.end());
    std::ranges::stable_sort(deepestFirst, std::ranges::greater {}, &CreatedEntries::MemberPath::size);
    for (const auto& member : deepestFirst) {
        json* parent = &root;
        for (std::size_t index = 0; parent && index + 1 < member.size(); ++index) {
            const auto found = parent->find(member[index]);
            parent = found != parent->end() && found->is_object() ? &*found : nullptr;
        }
        if (!parent)
            continue;
        const auto found = parent->find(member.back());
        if (found != parent->end() && (found->is_object() || found->is_array()) && found->empty())
            parent->erase(found);
    }
    return jsonData(root, data);
}

// The members of the new object that the old one lacks, down to the members of the members; every
// member of a file that is new.
std::set<CreatedEntries::MemberPath> addedMembers(const json& written, const json& existing)
{
    std::set<CreatedEntries::MemberPath> added;
    for (const auto& [key, value] : written.items()) {
        const auto old = existing.find(key);
        if (old == existing.end())
            added.insert({ key });
        if (!value.is_object())
            continue;
        for (const auto& [inner, ignored] : value.items()) {
            if (old == existing.end() || !old->is_object() || !old->contains(inner))
                added.insert({ key, inner });
        }
    }
    return added;
}

std::string removedContent(Agent agent, const ConfigurationSnapshot& snapshot, const fs::path& marketplace, const fs::path& home,
    const std::set<CreatedEntries::MemberPath>* members)
{
    const auto relativePath = snapshot.url.lexically_relative(home).native();
    auto data = editedContent(agent, snapshot, relativePath, marketplace, std::nullopt, home, true, true);
    if (members && isJSONFile(agent))
        data = withoutEmptiedMembers(data, *members);
    return data;
}

// A write applied, and the file as it was read right after.
struct AppliedWrite {
    const Write& write;
    ConfigurationSnapshot written;
};

void applyOne(const Write& write, Agent agent, const Runtime& runtime, std::vector<AppliedWrite>& applied)
{
    const auto access = accessOf(runtime);
    const auto& target = write.snapshot.url;
    checkDirectoryChain(target.parent_path(), runtime.homeDirectory, true, access);
    AutomationMCPRegistration::recoverPendingTransaction(agent, runtime.homeDirectory, runtime.transactionFaultHook, target, access);
    if (runtime.beforeCommit)
        runtime.beforeCommit(agent, target);
    AutomationMCPRegistration::atomicCompareAndWrite(write.data, target, agent, runtime.homeDirectory, write.snapshot, runtime.beforeAtomicReplace,
        runtime.transactionFaultHook, preservedXattrs, access);
    auto written = readBack(target, access);
    if (written.data != write.data)
        throw Failure(Failure::Kind::changed);
    applied.push_back({ write, std::move(written) });
}

// Whether the file could be put back as it was before its write. A file someone changed since is not
// touched: what they wrote is theirs.
bool restored(const AppliedWrite& entry, Agent agent, const Runtime& runtime)
{
    const auto access = accessOf(runtime);
    const auto& target = entry.write.snapshot.url;
    try {
        if (readBack(target, access) != entry.written)
            return false;
        if (entry.write.snapshot.data) {
            // The undo is not a step the runtime's hooks watch: they are there to stop forward writes.
            const AutomationMCPRegistration::BeforeAtomicReplaceHook beforeReplace = [](Agent, const fs::path&) {};
            const AutomationMCPRegistration::TransactionFaultHook fault = [](Agent, const fs::path&, const fs::path&,
                                                                              AutomationMCPRegistration::TransactionFaultPoint) {};
            AutomationMCPRegistration::atomicCompareAndWrite(*entry.write.snapshot.data, target, agent, runtime.homeDirectory, entry.written,
                beforeReplace, fault, preservedXattrs, access);
        } else if (entry.written.identity && entry.written.data) {
            AutomationMCPRegistration::quarantineAndRemoveTransactionEntry(target, AutomationMCPRegistration::fileState(entry.written),
                AutomationMCPRegistration::transactionJournalURL(agent, target), access);
        }
        return true;
    } catch (...) {
        return false;
    }
}

}

std::vector<Write> configurationWrites(Agent agent, const Package& package, const Runtime& runtime, bool, bool includingClaudePermissionRule)
{
    std::vector<Write> writes;
    for (const auto relativePath : connectionOrder(agent)) {
        auto snapshot = currentSnapshot(agent, relativePath, runtime);
        auto data = editedContent(agent, snapshot, relativePath, package.marketplace, package.version, runtime.homeDirectory, false,
            includingClaudePermissionRule);
        writes.push_back({ std::move(snapshot), std::move(data) });
    }
    return writes;
}

void apply(const std::vector<Write>& writes, Agent agent, const Runtime& runtime)
{
    std::vector<AppliedWrite> applied;
    try {
        for (const auto& write : writes) {
            if (!write.isNoOp())
                applyOne(write, agent, runtime, applied);
        }
    } catch (...) {
        const auto failure = std::current_exception();
        bool complete = true;
        for (auto entry = applied.rbegin(); entry != applied.rend(); ++entry)
            complete = restored(*entry, agent, runtime) && complete;
        if (!complete)
            throw Failure(Failure::Kind::changed);
        std::rethrow_exception(failure);
    }
}

std::vector<Write> removalWrites(Agent agent, const fs::path& marketplace, const Runtime& runtime, const CreatedEntries& created)
{
    std::vector<Write> writes;
    for (const auto relativePath : removalOrder(agent)) {
        auto snapshot = currentSnapshot(agent, relativePath, runtime);
        if (!snapshot.data)
            continue;
        const auto members = created.members.find(snapshot.url);
        auto data = removedContent(agent, snapshot, marketplace, runtime.homeDirectory, members == created.members.end() ? nullptr : &members->second);
        writes.push_back({ std::move(snapshot), std::move(data) });
    }
    return writes;
}

CreatedEntries createdEntriesOf(const std::vector<Write>& writes, Agent agent, const fs::path& marketplace, const fs::path& home)
{
    CreatedEntries created;
    for (const auto& write : writes) {
        if (write.isNoOp())
            continue;
        const auto& url = write.snapshot.url;
        std::set<CreatedEntries::MemberPath> members;
        if (isJSONFile(agent))
            members = addedMembers(jsonObject(write.data), write.snapshot.data ? jsonObject(write.snapshot.data) : json::object());
        if (!write.snapshot.data) {
            ConfigurationSnapshot written { .url = url, .data = write.data };
            created.files.emplace(url, removedContent(agent, written, marketplace, home, &members));
        }
        if (!members.empty())
            created.members.emplace(url, std::move(members));
    }
    return created;
}

bool removeCreatedFiles(Agent agent, const CreatedEntries& created, const Runtime& runtime)
{
    const auto access = accessOf(runtime);
    bool settled = true;
    for (const auto& [url, emptied] : created.files) {
        try {
            checkDirectoryChain(url.parent_path(), runtime.homeDirectory, false, access);
            const auto snapshot = readBack(url, access);
            if (!snapshot.data || *snapshot.data != emptied)
                continue;
            AutomationMCPRegistration::quarantineAndRemoveTransactionEntry(url, AutomationMCPRegistration::fileState(snapshot),
                AutomationMCPRegistration::transactionJournalURL(agent, url), access);
        } catch (...) {
            settled = false;
        }
    }
    return settled;
}

}
