#pragma once

#include "platform/fs/Url.h"
#include "platform/uuid/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace kestrovane {

// Leases on output paths, so that two writers never target the same file. Its state is read and
// changed only under its lock, which no caller holds across a file-system call.
class ExportOutputPathRegistry {
public:
    // The device and inode of an item the registry saw at a path.
    struct FileIdentity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool operator==(const FileIdentity&) const = default;
    };

    // An input a job or an editor reads, asked to be kept safe from every writer while it is in use.
    struct ProtectedInputSpec {
        enum class Role { input, projectBundle };

        Url url;
        bool protectsDescendants = false; // everything inside a folder at the path as well
        std::optional<Uuid> projectSaveQueueID;
        Role role = Role::input;

        bool operator==(const ProtectedInputSpec&) const = default;
    };

    // A granted protection; the generation is unique per grant.
    struct ProtectedInputLease {
        std::string canonicalPath;
        bool protectsDescendants = false;
        std::optional<FileIdentity> fileIdentity;
        std::optional<Uuid> projectSaveQueueID;
        ProtectedInputSpec::Role role = ProtectedInputSpec::Role::input;
        std::uint64_t generation = 0;

        bool operator==(const ProtectedInputLease&) const = default;
    };

    struct Lease {
        std::uint64_t id = 0;
        std::string path;
        bool operator==(const Lease&) const = default;
    };

    class State {
    public:
        // A lease for the path, or nothing when a running export already holds it.
        std::optional<Lease> acquire(const std::filesystem::path& outputURL);
        // True while the lease still owns the path.
        bool validates(const Lease&, const std::filesystem::path& outputURL) const;
        // Whether the lease was held.
        bool release(const Lease&);

    private:
        std::map<std::string, std::uint64_t> m_leases;
        std::uint64_t m_nextID = 1;
    };

    static ExportOutputPathRegistry& shared();

    // Runs the body with the state under the registry's lock.
    template<typename Body>
    auto withState(Body&& body)
    {
        std::lock_guard guard(m_lock);
        return body(m_state);
    }

private:
    std::mutex m_lock;
    State m_state;
};

}

template<>
struct std::hash<kestrovane::ExportOutputPathRegistry::FileIdentity> {
    std::size_t operator()(const kestrovane::ExportOutputPathRegistry::FileIdentity& identity) const noexcept
    {
        return std::hash<std::uint64_t> {}(identity.device) * 31 + std::hash<std::uint64_t> {}(identity.inode);
    }
};

template<>
struct std::hash<kestrovane::ExportOutputPathRegistry::ProtectedInputSpec> {
    std::size_t operator()(const kestrovane::ExportOutputPathRegistry::ProtectedInputSpec& spec) const noexcept
    {
        std::size_t hash = std::hash<kestrovane::Url> {}(spec.url);
        hash = hash * 31 + (spec.protectsDescendants ? 1 : 0);
        if (spec.projectSaveQueueID)
            hash = hash * 31 + std::hash<kestrovane::Uuid> {}(*spec.projectSaveQueueID);
        return hash * 31 + static_cast<std::size_t>(spec.role);
    }
};
