#pragma once

#include "platform/codeidentity/FileContentIdentity.h"
#include "platform/crypto/Sha256.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace kestrovane {

// SHA-256 digests of files by identity (FileContentIdentity), so a large program is not hashed again on every
// check while it stays the same file. A file rewritten in place or replaced is hashed anew.
class FileDigestCache {
public:
    static constexpr std::size_t capacity = 64;

    static FileDigestCache& shared();

    // The digest of the open file whose status is given, read from its start. Nothing when it cannot
    // be read whole. A digest is kept only when the file's identity did not change while it was read.
    std::optional<Sha256Digest> digest(int fd, const struct stat&);

    std::size_t count() const;

private:
    struct Entry {
        Sha256Digest digest;
        std::uint64_t sequence;
    };

    mutable std::mutex m_lock;
    std::map<FileContentIdentity, Entry> m_entries;
    std::uint64_t m_nextSequence = 0;
};

}
