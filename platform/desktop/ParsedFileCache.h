#pragma once

#include "platform/codeidentity/FileContentIdentity.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace kestrovane {

// The identity of the regular file at the path, the path's last component not followed.
std::optional<FileContentIdentity> regularFileIdentity(const std::filesystem::path&);

// Opens the path without following a symbolic link and gives a regular file's descriptor and identity to
// use. When use read the file, and the file kept its identity while it was read and cannot change again
// without changing it (settled at now, FileContentIdentity::settledAt), the identity is given to keep.
void readIdentifiedFile(const std::filesystem::path&, std::int64_t now, const std::function<bool(int fd, const FileContentIdentity&)>& use,
    const std::function<void(const FileContentIdentity&)>& keep);

// What a small file was parsed into, kept by the file's identity (FileContentIdentity), so that the
// desktop's entries are not read and parsed again on every lookup while they stay the same files. A file
// rewritten in place or replaced has another identity and is read afresh; what cannot be read or parsed
// is remembered as nothing, as reading it again would answer.
template <typename Parsed>
class ParsedFileCache {
public:
    // More files than any desktop holds; past it, the half least recently asked for are dropped.
    static constexpr std::size_t capacity = 4096;

    using Parse = std::function<std::optional<Parsed>(int fd)>;

    explicit ParsedFileCache(Parse parse)
        : m_parse(std::move(parse))
    {
    }

    // The file at the path, opened without following a symbolic link, as parse reads it from its start;
    // nothing when it is not a regular file that opens. Now is the clock file times are stamped from.
    std::optional<Parsed> read(const std::filesystem::path& path, std::int64_t now)
    {
        // One look at an unchanged file's status is the whole cost; opening it is left for a file
        // that has changed or is new.
        std::optional<Parsed> parsed;
        if (auto identity = regularFileIdentity(path); identity && kept(*identity, parsed))
            return parsed;
        readIdentifiedFile(path, now, [&](int fd, const FileContentIdentity& identity) {
            if (kept(identity, parsed))
                return false;
            parsed = m_parse(fd);
            return true;
        }, [&](const FileContentIdentity& identity) { keep(identity, parsed); });
        return parsed;
    }

    std::size_t count() const
    {
        std::lock_guard guard(m_lock);
        return m_entries.size();
    }

private:
    struct Entry {
        std::optional<Parsed> parsed;
        std::uint64_t used = 0;
    };

    bool kept(const FileContentIdentity& identity, std::optional<Parsed>& parsed)
    {
        std::lock_guard guard(m_lock);
        auto found = m_entries.find(identity);
        if (found == m_entries.end())
            return false;
        found->second.used = ++m_uses;
        parsed = found->second.parsed;
        return true;
    }

    void keep(const FileContentIdentity& identity, const std::optional<Parsed>& parsed)
    {
        std::lock_guard guard(m_lock);
        m_entries[identity] = { parsed, ++m_uses };
        if (m_entries.size() <= capacity)
            return;
        std::vector<std::uint64_t> uses;
        uses.reserve(m_entries.size());
        for (const auto& [_, entry] : m_entries)
            uses.push_back(entry.used);
        auto median = uses.begin() + static_cast<std::ptrdiff_t>(uses.size() / 2);
        std::nth_element(uses.begin(), median, uses.end());
        std::erase_if(m_entries, [&](const auto& item) { return item.second.used < *median; });
    }

    Parse m_parse;
    mutable std::mutex m_lock;
    std::map<FileContentIdentity, Entry> m_entries;
    std::uint64_t m_uses = 0;
};

}
