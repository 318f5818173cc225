#pragma once

#include "platform/fs/FileSystem.h"
#include "platform/fs/Url.h"
#include "platform/uuid/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

// Leases on output paths, protected inputs and project-save destinations, so that two writers never
// target the same file and no writer targets a file in use. Its state is read and changed only under
// its lock; an operation's file-status probes run under it too, so that testing a path and recording
// the grant are one step. Nobody holds the lock while calling out of the registry.
//
// Paths are compared by a canonical key: the path with dot segments removed and symbolic links
// resolved, in NFC, lower-cased where the volume folds case. Items that already exist are also
// compared by device and inode, which catches a second name of the same file.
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
        std::string path; // the canonical key
        std::optional<FileIdentity> fileIdentity; // of the item already at the path when granted
        bool operator==(const Lease&) const = default;
    };

    // A project package that one save queue is replacing. While it is held no export, no other
    // queue's save and no other queue's protection may touch the package, what lies inside it or a
    // folder around it.
    struct ProjectSaveLease {
        std::string canonicalPath;
        std::optional<FileIdentity> fileIdentity;
        Uuid queueID;
        std::uint64_t generation = 0;

        bool operator==(const ProjectSaveLease&) const = default;
    };

    class State {
    public:
        // A lease for the path, or nothing when it is in use: leased by another export, a protected
        // input, or on or inside a project save's destination.
        std::optional<Lease> acquire(const std::filesystem::path& outputURL);
        // True while the lease still owns the path.
        bool validates(const Lease&, const std::filesystem::path& outputURL) const;
        // Whether the lease was held.
        bool release(const Lease&);

        // The key of a path: NFC, and lower-cased with the POSIX English locale unless the volume is
        // known to tell letter case apart (false and unknown both lower-case).
        static std::string normalizedPath(std::string_view path, std::optional<bool> volumeSupportsCaseSensitiveNames);
        // The case behaviour of the volume under the URL, read at its nearest existing ancestor so
        // that an output not yet written gets its folder's answer; nothing when it cannot be read.
        static std::optional<bool> volumeSupportsCaseSensitiveNames(const Url&, FileSystem& fileManager = FileSystem::real());

        // A save lease for the package, or nothing when another writer holds it. Saves of the same
        // queue never refuse each other; a save over the package the editor has open passes over
        // that queue's own protection of it and of its media.
        std::optional<ProjectSaveLease> acquireProjectSave(const Url& destinationURL, const Uuid& queueID,
            const std::optional<Url>& currentBundleURL);
        // One lease per distinct input, in order, or nothing (and nothing protected) when an input
        // meets an export's output or the destination of a save other than the allowed lease's queue.
        std::optional<std::vector<ProtectedInputLease>> protectInputs(const std::vector<ProtectedInputSpec>&,
            const std::optional<ProjectSaveLease>& allowingProjectSave);
        // Ends the save and its reserved destinations when the registry holds exactly this lease.
        bool releaseProjectSave(const ProjectSaveLease&);
        // Whether the save may commit to a further destination, which it then reserves.
        bool reserveCoordinatedProjectSaveDestination(const ProjectSaveLease&, const Url& destinationURL);
        // Ends the protection when the registry holds exactly this lease.
        bool releaseProtectedInput(const ProtectedInputLease&);

    private:
        // What one holder has of a path, as the conflict tests see it. A save destination covers
        // what lies inside it, an output file does not, a protected folder does when it says so.
        struct Claim {
            std::string path;
            std::optional<FileIdentity> identity;
            bool coversDescendants = false;
            bool operator==(const Claim&) const = default;
        };
        using SaveDestinationTest = std::function<bool(const ProjectSaveLease&, const Claim&)>;
        using ProtectionFilter = std::function<bool(const ProtectedInputLease&)>;

        static Claim claimOf(const std::string& path, bool coversDescendants);
        static std::optional<Claim> claimOf(const Url&, bool coversDescendants);
        static Claim claimOf(const Lease&);
        static Claim claimOf(const ProtectedInputLease&);
        static bool overlaps(const Claim& held, const Claim& candidate);

        bool meetsOutputLease(const Claim&) const;
        bool anyProjectSaveDestination(const SaveDestinationTest&) const;
        bool meetsProtectedInput(const Claim&, const ProtectionFilter& passesOver) const;
        bool holds(const ProjectSaveLease&) const;
        bool isInPlaceSave(const Claim& destination, const Uuid& queueID, const std::optional<Url>& currentBundleURL) const;
        bool isClaimedAgainstSave(const Claim& destination, const Uuid& queueID, const ProtectionFilter& passesOver) const;
        std::uint64_t nextGeneration() { return ++m_generation; }

        std::map<std::string, Lease> m_leases;
        std::map<std::uint64_t, ProtectedInputLease> m_protectedInputs;
        std::map<std::uint64_t, ProjectSaveLease> m_projectSaves;
        // Further destinations of a save, under its lease's generation.
        std::map<std::uint64_t, std::vector<Claim>> m_coordinatedDestinations;
        // One counter for every kind of lease, so a generation names one grant.
        std::uint64_t m_generation = 0;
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
