#pragma once

#include "platform/codeidentity/FileContentIdentity.h"
#include "platform/codeidentity/KeptByFileIdentity.h"
#include "platform/crypto/Sha256.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace kestrovane {

// SHA-256 digests of files by identity (FileContentIdentity), so a large program is not hashed again on every
// check while it stays the same file. A file rewritten in place or replaced is hashed anew. What was read
// from a small file whose bytes were judged by their digest (the bundle's identifier) is kept the same way.
class FileDigestCache {
public:
    static constexpr std::size_t capacity = 64;
    // The clock file times are stamped from, in nanoseconds.
    using Clock = std::function<std::int64_t()>;

    explicit FileDigestCache(Clock now = FileContentIdentity::coarseRealTime)
        : m_now(std::move(now))
    {
    }

    static FileDigestCache& shared();

    // The digest of the open file whose status is given, read from its start. Nothing when it cannot
    // be read whole. A digest is kept only when the file's identity did not change while it was read.
    std::optional<Sha256Digest> digest(int fd, const struct stat&);
    // The digest kept for the file of that status, when there is one: nothing needs to be opened for it.
    std::optional<Sha256Digest> known(const struct stat&) const;

    // What was read from the file of that status when its bytes had that digest, when it was kept.
    std::optional<std::string> knownReading(const struct stat&, const Sha256Digest&) const;
    // Keeps what was read from the file whose status was taken before the read and again after it, when
    // it was the same file throughout and its times lie so far back that it cannot change again and keep
    // them (FileContentIdentity::settledAt).
    void keepReading(const struct stat& before, const struct stat& after, const Sha256Digest&, std::string reading);

    std::size_t count() const;

private:
    struct Entry {
        Sha256Digest digest;
        std::uint64_t sequence;
    };
    struct Reading {
        FileContentIdentity file;
        Sha256Digest digest {};
        bool operator==(const Reading&) const = default;
    };

    mutable std::mutex m_lock;
    std::map<FileContentIdentity, Entry> m_entries;
    std::uint64_t m_nextSequence = 0;
    Clock m_now;
    KeptByFileIdentity<Reading, std::string, 4> m_readings;
};

}
