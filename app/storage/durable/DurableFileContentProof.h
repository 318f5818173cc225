#pragma once

#include "app/storage/durable/StoredBytes.h"
#include "platform/json/CodingError.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string_view>
#include <variant>

namespace kestrovane {

class FileSystem;

// What a file version knows of the file's bytes: a tagged SHA-256 of the content, or the note that
// the file was dataless (its content lived elsewhere) and was therefore not read.
struct DurableFileContentProof {
    struct Digest {
        StoredBytes bytes;
        bool operator==(const Digest&) const = default;
    };
    struct DatalessUnread {
        bool operator==(const DatalessUnread&) const = default;
    };

    std::variant<Digest, DatalessUnread> value;

    bool operator==(const DurableFileContentProof&) const = default;

    static DurableFileContentProof digestProof(StoredBytes bytes) { return { Digest { std::move(bytes) } }; }
    static DurableFileContentProof datalessUnread() { return { DatalessUnread {} }; }
    const StoredBytes* digestBytes() const;

    static constexpr std::string_view contentProofTag = "com.kestrovane.durable-file-content-proof.v1";
    static constexpr std::size_t readPieceSize = 1024 * 1024;

    // The tagged digest of the first `size` bytes, read with positioned reads in 1 MiB pieces (the
    // descriptor's offset is neither used nor moved). A file that ends sooner fails with EIO.
    static StoredBytes digest(int fd, std::int64_t size);
    static StoredBytes digest(int fd, std::int64_t size, FileSystem&);

    // {"digest":{"_0":"<base64>"}} or {"datalessUnread":{}}.
    static DurableFileContentProof decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const DurableFileContentProof&, const CodingPath& = {});
};

}
