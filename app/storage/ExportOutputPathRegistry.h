#pragma once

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
