#pragma once

#include "platform/fs/FileSystem.h"
#include "platform/fs/Url.h"
#include "platform/uuid/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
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
// Paths are compared by a canonical key: the path with its symbolic links and dot segments resolved in
// the order the kernel meets them, in NFC, lower-cased where the volume folds case. Items that already
// exist are also compared by device and inode, which catches a second name of the same file. The
// registry only records and tests: it never creates, opens, renames or deletes a file, and a refusal
// leaves it exactly as it was.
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

    // What stood at an output path when its lease was granted, as a status read without following a
    // final link reports it. Any difference means the destination changed under the lease.
    struct DestinationVersion {
        FileIdentity fileIdentity;
        std::uint64_t generation = 0;
        std::uint32_t fileType = 0;
        std::uint32_t mode = 0;
        std::uint32_t owner = 0;
        std::uint32_t group = 0;
        std::uint64_t linkCount = 0;
        std::int64_t size = 0;
        std::int64_t modificationSeconds = 0;
        std::int64_t modificationNanoseconds = 0;
        std::int64_t changeSeconds = 0;
        std::int64_t changeNanoseconds = 0;

        bool operator==(const DestinationVersion&) const = default;
    };

    // The right to write one output path, compared whole: a stale copy of an earlier lease for the same
    // path neither owns, validates nor releases the current one.
    struct Lease {
        // The path as it was asked for, dot segments removed lexically, in NFC.
        std::string requestedPath;
        // The key: the path as the kernel resolves it, in NFC, lower-cased where the volume folds case.
        std::string canonicalPath;
        std::optional<FileIdentity> parentDirectoryIdentity;
        std::optional<FileIdentity> fileIdentity;
        std::optional<DestinationVersion> destinationVersion;
        std::uint64_t generation = 0;

        bool operator==(const Lease&) const = default;
    };

    // A lease handed to a writer, and whether the writer took it itself and so must release it.
    struct BoundLease {
        Lease lease;
        bool releasesWhenFinished = false;

        bool operator==(const BoundLease&) const = default;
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

    // Whether names at an existing path are told apart by letter case; nothing when unreadable.
    using CaseSensitivityProbe = std::function<std::optional<bool>(const std::string& existingPath)>;
    static CaseSensitivityProbe liveCaseSensitivityProbe();

    class State {
    public:
        explicit State(CaseSensitivityProbe probe = liveCaseSensitivityProbe());

        // Output leases. A lease for the path, or nothing when it is in use: leased by another writer,
        // protected, or on or inside a project save's destination.
        std::optional<Lease> acquire(const Url& outputURL);
        // Whether the registry holds exactly this lease.
        bool owns(const Lease&) const;
        // True while the lease is held and the URL still names, the same way and through the same
        // folder, the destination as it was at the grant.
        bool validates(const Lease&, const Url& outputURL) const;
        // Whether the lease was held; a stale copy releases nothing.
        bool release(const Lease&);

        // Protected inputs. One lease per distinct input, in order, or nothing (and nothing
        // protected) when an input meets an export's output or the destination of a save other than
        // the allowed lease's queue. Inputs without a path are skipped.
        std::optional<std::vector<ProtectedInputLease>> protectInputs(const std::vector<ProtectedInputSpec>&,
            const std::optional<ProjectSaveLease>& allowingProjectSave);
        // One plain input of no save queue; nothing when refused or without a path.
        std::optional<ProtectedInputLease> protectInput(const Url&, bool protectsDescendants);
        // Ends the protection when the registry holds exactly this lease.
        bool releaseProtectedInput(const ProtectedInputLease&);
        // Whether any running export or save is writing an output path.
        bool hasActiveOutputLeases() const { return !m_activeLeases.empty(); }
        // The generations of the output leases held now: one per running export or save.
        std::set<std::uint64_t> activeOutputLeaseGenerations() const;

        // Whether a protection covers the output: on its path, inside a folder protected with its
        // contents, or the same file. Output leases and saves are not asked.
        bool isProtectedInput(const Url& outputURL) const;

        // Project saves. A save lease for the package, or nothing when another writer holds it. Saves
        // of the same queue never refuse each other; a save over the package the editor has open passes
        // over that queue's own protection of it and of its media.
        std::optional<ProjectSaveLease> acquireProjectSave(const Url& destinationURL, const Uuid& queueID,
            const std::optional<Url>& currentBundleURL);
        // Whether the save may commit to a further destination, which it then reserves.
        bool reserveCoordinatedProjectSaveDestination(const ProjectSaveLease&, const Url& destinationURL);
        // Ends the save and its reserved destinations when the registry holds exactly this lease.
        bool releaseProjectSave(const ProjectSaveLease&);

        // The last generation handed out, by any kind of lease.
        std::uint64_t generation() const { return m_generation; }

        // The key of a path: NFC, and lower-cased with the root locale unless the volume is known to
        // tell letter case apart (false and unknown both lower-case).
        static std::string normalizedPath(std::string_view path, std::optional<bool> volumeSupportsCaseSensitiveNames);
        // The case behaviour of the volume under the URL, read at its nearest existing ancestor so
        // that an output not yet written gets its folder's answer; nothing when it cannot be read.
        static std::optional<bool> volumeSupportsCaseSensitiveNames(const Url&, FileSystem& fileManager = FileSystem::real(),
            const CaseSensitivityProbe& probe = liveCaseSensitivityProbe());
        // The version of what stands at the path, the final link itself when it is one; nothing when
        // nothing does or its status cannot be read.
        static std::optional<DestinationVersion> existingDestinationVersion(const std::string& path);
        // The identity of the folder the URL's item would be written into, reached as the kernel
        // reaches it; nothing when it is missing, unreadable or not a folder.
        static std::optional<FileIdentity> parentDirectoryIdentity(const Url&);

    private:
        friend class ExportOutputPathRegistry;

        // What one holder has of a path, as the conflict tests see it. A save destination covers
        // what lies inside it, an output file does not, a protected folder does when it says so.
        struct Claim {
            std::string path;
            std::optional<FileIdentity> identity;
            bool coversDescendants = false;
            bool operator==(const Claim&) const = default;
        };
        // A further destination a save's commit was handed, with what stood there when reserved.
        using ProjectSaveDestinationReservation = Claim;
        // Every spelling of one URL the registry works with.
        struct PathForms {
            std::string requestedPath;
            std::string resolvedPath;
            std::string canonicalPath;
            std::optional<DestinationVersion> version;
        };
        using SaveDestinationTest = std::function<bool(const ProjectSaveLease&, const Claim&)>;
        using ProtectionFilter = std::function<bool(const ProtectedInputLease&)>;

        std::optional<PathForms> pathForms(const Url&) const;
        std::optional<Claim> claimOf(const Url&, bool coversDescendants) const;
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

        CaseSensitivityProbe m_caseSensitivityProbe;
        std::map<std::string, Lease> m_activeLeases;
        std::map<std::uint64_t, ProtectedInputLease> m_protectedInputLeases;
        std::map<std::uint64_t, ProjectSaveLease> m_activeProjectSaveLeases;
        std::map<std::uint64_t, std::vector<ProjectSaveDestinationReservation>> m_coordinatedProjectSaveDestinations;
        // One counter for every kind of lease, so a generation names one grant.
        std::uint64_t m_generation = 0;
    };

    explicit ExportOutputPathRegistry(CaseSensitivityProbe probe = liveCaseSensitivityProbe());

    static ExportOutputPathRegistry& shared();

    // Runs the body with the state under the registry's lock.
    template<typename Body>
    auto withState(Body&& body)
    {
        std::lock_guard guard(m_lock);
        return body(m_state);
    }

    // The lease a writer works under: without one, a lease of its own that it releases when done;
    // with one, that lease while it still validates. Throws ExportError::invalidOutputDestination.
    BoundLease bind(const Url& outputURL, const std::optional<Lease>& lease = std::nullopt);
    // Refuses, with ExportError::invalidOutputDestination, an output that is protected, that is one of
    // the sources (by key or by file), or that lies on, in or as the same file as one of the packages.
    void validateOutputURL(const Url& outputURL, const std::vector<Url>& protectedSourceURLs,
        const std::vector<Url>& protectedBundleURLs);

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
