#include "app/setup/registration/AutomationPluginRegistrationPackage.h"

#include "app/setup/registration/AgentPluginMarketplace.h"
#include "app/setup/registration/AutomationMCPRegistrationSnapshots.h"
#include "app/setup/registration/AutomationPluginRegistrationJSON.h"
#include "app/setup/registration/AutomationPluginRegistrationNames.h"
#include "platform/fs/OpenFlags.h"
#include "platform/fs/PosixError.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

namespace kestrovane::AutomationPluginRegistration {

namespace {

using AutomationMCPRegistration::readSecureSnapshot;
using AutomationMCPRegistration::secureConfigurationDirectory;

constexpr std::string_view versionCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.+-";
constexpr std::string_view pluginName = "kestrovane";
constexpr std::string_view pluginSource = "./plugins/kestrovane";

[[noreturn]] void fail(Failure::Kind kind)
{
    throw Failure(kind);
}

// The path as a file URL's path reads: without a trailing "/", except for the root itself.
std::string urlPath(const std::filesystem::path& url)
{
    auto text = url.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// The non-empty "/"-separated components of a path.
std::vector<std::string_view> components(std::string_view path)
{
    std::vector<std::string_view> found;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            found.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return found;
}

bool isString(const nlohmann::json& object, std::string_view key, std::string_view expected)
{
    const auto member = object.find(key);
    return member != object.end() && member->is_string() && member->get_ref<const std::string&>() == expected;
}

// One folder of the walk, held open so that every entry in it is examined relative to it.
struct OpenFolder {
    FileDescriptor descriptor;
    std::string relativePath;
    std::vector<DirectoryEntry> entries;
    std::size_t next = 0;
};

// The folder at name inside the open parent, opened without following a link, when it is the very
// folder that status describes.
FileDescriptor openWalkedFolder(int parent, const std::string& name, const FileStatus& status, FileSystem& fileSystem)
{
    try {
        auto opened = fileSystem.openAt(parent, name, folderOpenFlags);
        if (!fileSystem.status(opened.get()).sameIdentity(status))
            fail(Failure::Kind::invalidPackage);
        return opened;
    } catch (const PosixError&) {
        fail(Failure::Kind::invalidPackage);
    }
}

OpenFolder listedFolder(FileDescriptor descriptor, std::string relativePath, FileSystem& fileSystem)
{
    OpenFolder folder { .descriptor = std::move(descriptor), .relativePath = std::move(relativePath) };
    try {
        folder.entries = fileSystem.listDirectory(folder.descriptor.get());
    } catch (const PosixError&) {
        fail(Failure::Kind::invalidPackage);
    }
    std::ranges::sort(folder.entries, {}, &DirectoryEntry::name);
    return folder;
}

// The files read so far and their running total, with the limits of one read.
class FileCollection {
public:
    FileCollection(const std::filesystem::path& root, bool allowStagedMetadata, const ConfigurationFileAccess& access)
        : m_root(root)
        , m_allowedNames(allowStagedMetadata ? preservedXattrs : std::set<std::string> {})
        , m_access(access)
    {
    }

    void add(const std::string& relativePath)
    {
        if (m_files.size() == regularFileCountLimit)
            fail(Failure::Kind::invalidPackage);
        auto snapshot = readSecureSnapshot(m_root / relativePath, false, m_allowedNames, m_access);
        if (!snapshot.data)
            fail(Failure::Kind::invalidPackage);
        const auto size = static_cast<std::int64_t>(snapshot.data->size());
        if (m_total + size > regularFilesByteLimit)
            fail(Failure::Kind::invalidPackage);
        m_total += size;
        m_files.emplace(relativePath, std::move(*snapshot.data));
    }

    std::map<std::string, std::string> take() { return std::move(m_files); }

private:
    std::filesystem::path m_root;
    std::set<std::string> m_allowedNames;
    const ConfigurationFileAccess& m_access;
    std::map<std::string, std::string> m_files;
    std::int64_t m_total = 0;
};

void checkManifest(const nlohmann::json& manifest)
{
    if (!isString(manifest, "name", marketplaceName))
        fail(Failure::Kind::invalidPackage);
    const auto plugins = manifest.find("plugins");
    if (plugins == manifest.end() || !plugins->is_array() || plugins->size() != 1 || !plugins->front().is_object())
        fail(Failure::Kind::invalidPackage);
    const auto& plugin = plugins->front();
    if (!isString(plugin, "name", pluginName) || !isString(plugin, "source", pluginSource))
        fail(Failure::Kind::invalidPackage);
}

// The version "plugin.json" names, when it names this plugin; any fault of the file is the payload's.
std::string pluginVersion(const std::string& bytes)
{
    nlohmann::json manifest;
    try {
        manifest = jsonObject(bytes);
    } catch (const Error&) {
        fail(Failure::Kind::invalidPackage);
    }
    const auto version = manifest.find("version");
    if (!isString(manifest, "name", pluginName) || version == manifest.end() || !version->is_string()
        || !validVersion(version->get_ref<const std::string&>()))
        fail(Failure::Kind::invalidPackage);
    return version->get<std::string>();
}

}

void validateMarketplaceLocation(const std::filesystem::path& marketplace, const std::filesystem::path& home, const ConfigurationFileAccess& access)
{
    const auto expected = AgentPluginMarketplace::folder(home);
    if (!marketplace.is_absolute() || !expected.is_absolute())
        fail(Failure::Kind::invalidPackage);
    if (urlPath(knownSystemAlias(marketplace)) != urlPath(knownSystemAlias(expected)))
        fail(Failure::Kind::invalidPackage);
    checkDirectoryChain(marketplace, AgentPluginMarketplace::chainBase(home), false, access);
}

void checkDirectoryChain(const std::filesystem::path& folder, const std::filesystem::path& home, bool create, const ConfigurationFileAccess& access)
{
    const auto target = knownSystemAlias(folder);
    const auto base = knownSystemAlias(home);
    if (!target.is_absolute() || !base.is_absolute())
        fail(Failure::Kind::conflicting);
    const auto targetPath = urlPath(target);
    const auto basePath = urlPath(base);
    if (targetPath != basePath && !targetPath.starts_with(basePath + "/"))
        fail(Failure::Kind::conflicting);
    const auto targetComponents = components(targetPath);
    if (std::ranges::find(targetComponents, "..") != targetComponents.end())
        fail(Failure::Kind::conflicting);

    std::vector<std::string> steps { basePath };
    for (const auto component : components(std::string_view(targetPath).substr(basePath.size())))
        steps.push_back(steps.back() + (steps.back() == "/" ? "" : "/") + std::string(component));

    auto& fileSystem = access.fileSystem;
    for (const auto& step : steps) {
        std::optional<FileStatus> status;
        try {
            status = fileSystem.statusAtIfPresent(AT_FDCWD, step);
        } catch (const PosixError&) {
            fail(Failure::Kind::conflicting);
        }
        if (!status) {
            // What does not exist yet holds nothing to examine.
            if (!create)
                return;
            try {
                fileSystem.makeDirectoryAt(AT_FDCWD, step, 0700);
                // The umask may have taken bits away; a folder of ours is exactly 0700.
                fileSystem.changeModeAt(AT_FDCWD, step, 0700);
                status = fileSystem.statusAt(AT_FDCWD, step);
            } catch (const PosixError&) {
                fail(Failure::Kind::changed);
            }
        }
        if (!secureConfigurationDirectory(step, *status, access))
            fail(Failure::Kind::conflicting);
    }
}

std::map<std::string, std::string> regularFiles(const std::filesystem::path& folder, bool allowStagedMetadata, bool ignoringForeignHiddenFiles,
    const ConfigurationFileAccess& access)
{
    auto& fileSystem = access.fileSystem;
    const std::filesystem::path root = urlPath(folder.lexically_normal());
    std::optional<FileStatus> rootStatus;
    try {
        rootStatus = fileSystem.statusAtIfPresent(AT_FDCWD, root.string());
    } catch (const PosixError&) {
        fail(Failure::Kind::invalidPackage);
    }
    if (!root.is_absolute() || !rootStatus || !secureConfigurationDirectory(root, *rootStatus, access))
        fail(Failure::Kind::invalidPackage);

    FileCollection files(root, allowStagedMetadata, access);
    // Depth first, entries in name order, with one descriptor per folder on the current path.
    std::vector<OpenFolder> path;
    path.push_back(listedFolder(openWalkedFolder(AT_FDCWD, root.string(), *rootStatus, fileSystem), {}, fileSystem));
    while (!path.empty()) {
        auto& current = path.back();
        if (current.next == current.entries.size()) {
            path.pop_back();
            continue;
        }
        const auto name = current.entries[current.next++].name;
        const auto relativePath = current.relativePath.empty() ? name : current.relativePath + "/" + name;
        FileStatus status;
        try {
            status = fileSystem.statusAt(current.descriptor.get(), name);
        } catch (const PosixError&) {
            fail(Failure::Kind::invalidPackage);
        }
        const bool foreign = ignoringForeignHiddenFiles && isForeignHiddenEntry(relativePath);
        if (status.isDirectory()) {
            // A foreign hidden folder may hide anything, so it is refused rather than skipped.
            if (foreign || !secureConfigurationDirectory(root / relativePath, status, access))
                fail(Failure::Kind::invalidPackage);
            auto opened = openWalkedFolder(current.descriptor.get(), name, status, fileSystem);
            path.push_back(listedFolder(std::move(opened), relativePath, fileSystem));
        } else if (status.isRegularFile()) {
            if (!foreign)
                files.add(relativePath);
        } else {
            fail(Failure::Kind::invalidPackage);
        }
    }
    return files.take();
}

Package readPackage(const std::filesystem::path& marketplace, const std::filesystem::path& home, const ConfigurationFileAccess& access)
{
    validateMarketplaceLocation(marketplace, home, access);
    const auto source = marketplace / AgentPluginMarketplace::pluginRelativePath;
    checkDirectoryChain(source, home, false, access);
    auto files = regularFiles(source, false, true, access);

    if (files.size() != packageFileNames.size()
        || !std::ranges::all_of(packageFileNames, [&](std::string_view name) { return files.contains(std::string(name)); }))
        fail(Failure::Kind::invalidPackage);
    if (std::ranges::any_of(files, [](const auto& file) { return static_cast<std::int64_t>(file.second.size()) > packageFileByteLimit; }))
        fail(Failure::Kind::invalidPackage);
    auto version = pluginVersion(files.at("plugin.json"));

    const auto snapshot = readSecureSnapshot(marketplace / AgentPluginMarketplace::manifestRelativePath, false, {}, access);
    checkManifest(jsonObject(snapshot.data ? std::optional<std::string_view>(*snapshot.data) : std::nullopt));

    return { .marketplace = marketplace, .source = source, .version = std::move(version), .files = std::move(files) };
}

bool validVersion(std::string_view version)
{
    if (version.empty() || version.size() > versionCharacterLimit || version == "." || version == "..")
        return false;
    return std::ranges::all_of(version, [](char character) { return versionCharacters.find(character) != std::string_view::npos; });
}

bool isForeignHiddenEntry(std::string_view relativePath)
{
    return std::ranges::any_of(components(relativePath), [](std::string_view component) {
        return component.starts_with('.') && std::ranges::find(ownedHiddenComponents, component) == ownedHiddenComponents.end();
    });
}

std::filesystem::path knownSystemAlias(const std::filesystem::path& url)
{
    const auto& text = url.native();
    if (text.starts_with("/private/tmp/") || text.starts_with("/private/var/"))
        return text.substr(std::string_view("/private").size());
    return url;
}

}
