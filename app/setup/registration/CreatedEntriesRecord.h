#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

class FileSystem;

}

// What setup made in a home that was not there before it, so that Remove can take exactly that away
// again and nothing else: the folders it created, the files it created with the bytes each holds once
// setup's entries are taken out, and the members it added to a JSON file the user already had. The
// record lives in the home's lock folder, one per part of setup (the installer's files, each agent's
// configuration), and is written and read under that part's lock.
namespace kestrovane::AutomationMCPRegistration {

struct CreatedEntries {
    // A member of a JSON file's top-level object, by its keys from the top: {"permissions", "allow"}.
    using MemberPath = std::vector<std::string>;

    std::set<std::filesystem::path> folders;
    // Each created file with the bytes it holds once setup's own entries are taken out again.
    std::map<std::filesystem::path, std::string> files;
    // The members setup added, per file.
    std::map<std::filesystem::path, std::set<MemberPath>> members;

    bool empty() const { return folders.empty() && files.empty() && members.empty(); }
    // The other record's entries added; a file's bytes are the other's.
    void merge(const CreatedEntries&);

    bool operator==(const CreatedEntries&) const = default;
};

// The record of one part of setup ("setup", "claudeCode", "codex") in the home's lock folder.
std::filesystem::path createdEntriesRecordURL(std::string_view part, const std::filesystem::path& homeDirectory);

// The record's entries: empty ones when there is no record; nothing when it cannot be read or is not
// the form written here, so that nothing is taken away on a record nobody can vouch for.
std::optional<CreatedEntries> readCreatedEntries(const std::filesystem::path& record);

// The entries added to those the record holds (a record that cannot be read is replaced), written
// durably: after a crash the record is the old one or the new one. Writes nothing for no entries.
// Answers whether the record holds them; what a record could not take stays after a removal.
bool recordCreatedEntries(const std::filesystem::path& record, const CreatedEntries&, FileSystem&);

// Deletes the record; one that is not there is fine. Throws PosixError for any other failure.
void forgetCreatedEntries(const std::filesystem::path& record, FileSystem&);

// The folders below the root on the way to each of the folders, these included, that do not exist now
// (looked at without following a link). A folder outside the root gives nothing.
std::set<std::filesystem::path> missingFolders(const std::vector<std::filesystem::path>& folders, const std::filesystem::path& root,
    FileSystem&);

// Of the folders, those that exist now as folders (not links).
std::set<std::filesystem::path> existingFolders(const std::set<std::filesystem::path>&, FileSystem&);

// Removes each of the folders that is empty, the deepest first, so that a folder emptied by the removal
// of one below it goes too; one that holds anything, or is no folder, stays as it is (rmdir). Answers
// the folders removed.
std::vector<std::filesystem::path> removeEmptyFolders(const std::set<std::filesystem::path>&, FileSystem&);

}
