#include "app/setup/registration/CreatedEntriesRecord.h"

#include "app/setup/registration/ConfigurationLock.h"
#include "platform/fs/DurableWrite.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PathResolution.h"
#include "platform/fs/PosixError.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace kestrovane::AutomationMCPRegistration {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int recordVersion = 1;
// A record is a few paths; anything much larger is not one of ours.
constexpr std::size_t largestRecord = 1 << 20;

bool isFolder(const fs::path& path, FileSystem& fileSystem)
{
    try {
        const auto status = fileSystem.statusAtIfPresent(AT_FDCWD, path.native());
        return status && status->isDirectory();
    } catch (const PosixError&) {
        return false;
    }
}

bool isAbsoluteText(const json& value)
{
    return value.is_string() && fs::path(value.get_ref<const std::string&>()).is_absolute();
}

CreatedEntries decoded(const json& root)
{
    if (!root.is_object() || root.value("version", 0) != recordVersion)
        throw std::invalid_argument("not a record of created entries");
    CreatedEntries entries;
    for (const auto& folder : root.at("folders")) {
        if (!isAbsoluteText(folder))
            throw std::invalid_argument("folder");
        entries.folders.insert(folder.get<std::string>());
    }
    for (const auto& [path, bytes] : root.at("files").items()) {
        if (!fs::path(path).is_absolute() || !bytes.is_string())
            throw std::invalid_argument("file");
        entries.files.emplace(path, bytes.get<std::string>());
    }
    for (const auto& [path, members] : root.at("members").items()) {
        if (!fs::path(path).is_absolute() || !members.is_array())
            throw std::invalid_argument("members");
        auto& added = entries.members[path];
        for (const auto& member : members) {
            if (!member.is_array() || member.empty() || !std::ranges::all_of(member, &json::is_string))
                throw std::invalid_argument("member");
            added.insert(member.get<CreatedEntries::MemberPath>());
        }
    }
    return entries;
}

json encoded(const CreatedEntries& entries)
{
    json folders = json::array();
    for (const auto& folder : entries.folders)
        folders.push_back(folder.native());
    json files = json::object();
    for (const auto& [path, bytes] : entries.files)
        files[path.native()] = bytes;
    json members = json::object();
    for (const auto& [path, added] : entries.members)
        members[path.native()] = json(added);
    return { { "version", recordVersion }, { "folders", std::move(folders) }, { "files", std::move(files) }, { "members", std::move(members) } };
}

}

void CreatedEntries::merge(const CreatedEntries& other)
{
    folders.insert(other.folders.begin(), other.folders.end());
    for (const auto& [path, bytes] : other.files)
        files[path] = bytes;
    for (const auto& [path, added] : other.members)
        members[path].insert(added.begin(), added.end());
}

fs::path createdEntriesRecordURL(std::string_view part, const fs::path& homeDirectory)
{
    return lockFolder(homeDirectory) / ("created-by-setup-" + std::string(part) + ".json");
}

std::optional<CreatedEntries> readCreatedEntries(const fs::path& record)
{
    try {
        const auto bytes = readFileIfPresent(record, largestRecord);
        if (!bytes)
            return CreatedEntries {};
        return decoded(json::parse(*bytes));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool recordCreatedEntries(const fs::path& record, const CreatedEntries& added, FileSystem& fileSystem)
{
    if (added.empty())
        return true;
    auto entries = readCreatedEntries(record).value_or(CreatedEntries {});
    entries.merge(added);
    try {
        writeFileDurably(fileSystem, record, encoded(entries).dump(2) + "\n", 0600);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void forgetCreatedEntries(const fs::path& record, FileSystem& fileSystem)
{
    try {
        fileSystem.unlinkAt(AT_FDCWD, record.native());
    } catch (const PosixError& error) {
        if (error.errorNumber() != ENOENT)
            throw;
    }
}

std::set<fs::path> missingFolders(const std::vector<fs::path>& folders, const fs::path& root, FileSystem& fileSystem)
{
    const fs::path base = standardizedFilePath(root.native());
    std::set<fs::path> missing;
    for (const auto& folder : folders) {
        const fs::path target = standardizedFilePath(folder.native());
        if (target == base || !isSameOrDescendant(target.native(), base.native()))
            continue;
        for (auto step = target; step != base && isSameOrDescendant(step.native(), base.native()); step = step.parent_path()) {
            try {
                if (!fileSystem.statusAtIfPresent(AT_FDCWD, step.native()))
                    missing.insert(step);
            } catch (const PosixError&) {
                // Something that is no folder stands on the way: nothing below it can be made.
            }
        }
    }
    return missing;
}

std::set<fs::path> existingFolders(const std::set<fs::path>& folders, FileSystem& fileSystem)
{
    std::set<fs::path> existing;
    for (const auto& folder : folders) {
        if (isFolder(folder, fileSystem))
            existing.insert(folder);
    }
    return existing;
}

std::vector<fs::path> removeEmptyFolders(const std::set<fs::path>& folders, FileSystem& fileSystem)
{
    std::vector<fs::path> deepestFirst(folders.begin(), folders.end());
    std::ranges::sort(deepestFirst, [](const fs::path& left, const fs::path& right) {
        const auto depth = [](const fs::path& path) { return std::distance(path.begin(), path.end()); };
        return depth(left) > depth(right) || (depth(left) == depth(right) && left < right);
    });
    std::vector<fs::path> removed;
    for (const auto& folder : deepestFirst) {
        if (!isFolder(folder, fileSystem))
            continue;
        try {
            fileSystem.unlinkAt(AT_FDCWD, folder.native(), AT_REMOVEDIR);
            removed.push_back(folder);
        } catch (const PosixError&) {
        }
    }
    return removed;
}

}
