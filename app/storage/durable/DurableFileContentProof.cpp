#include "app/storage/durable/DurableFileContentProof.h"

#include "platform/crypto/Sha256.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/json/KeyedReader.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

namespace kestrovane {

const StoredBytes* DurableFileContentProof::digestBytes() const
{
    auto digest = std::get_if<Digest>(&value);
    return digest ? &digest->bytes : nullptr;
}

StoredBytes DurableFileContentProof::digest(int fd, std::int64_t size)
{
    return digest(fd, size, FileSystem::real());
}

StoredBytes DurableFileContentProof::digest(int fd, std::int64_t size, FileSystem& fileSystem)
{
    if (size < 0)
        throw PosixError(EINVAL, "prove content");
    Sha256 digest;
    digest.update(contentProofTag);
    updateUInt64BigEndian(digest, static_cast<std::uint64_t>(size));
    std::vector<char> buffer(std::min<std::size_t>(readPieceSize, static_cast<std::size_t>(size)));
    for (std::int64_t offset = 0; offset < size;) {
        auto request = static_cast<std::size_t>(std::min<std::int64_t>(size - offset, static_cast<std::int64_t>(readPieceSize)));
        auto count = fileSystem.readAt(fd, std::span<char>(buffer.data(), request), offset);
        // The file ended before the size the caller took from its status: it shrank meanwhile.
        if (count < request)
            throw PosixError(EIO, "prove content");
        digest.update(std::string_view(buffer.data(), count));
        offset += static_cast<std::int64_t>(count);
    }
    auto result = digest.finish();
    return StoredBytes(result.begin(), result.end());
}

DurableFileContentProof DurableFileContentProof::decode(const nlohmann::json& json, const CodingPath& path)
{
    KeyedReader reader(json, path);
    bool hasDigest = reader.contains("digest");
    bool hasDataless = reader.contains("datalessUnread");
    if (hasDigest == hasDataless)
        throw CodingError(CodingError::Kind::typeMismatch, path, "Invalid number of keys found, expected one.");
    if (hasDataless) {
        KeyedReader(reader.required("datalessUnread"), reader.pathFor("datalessUnread"));
        return datalessUnread();
    }
    KeyedReader digestReader(reader.required("digest"), reader.pathFor("digest"));
    return digestProof(digestReader.decode("_0", decodeStoredBytes));
}

nlohmann::json DurableFileContentProof::encode(const DurableFileContentProof& proof, const CodingPath& path)
{
    if (auto bytes = proof.digestBytes())
        return { { "digest", { { "_0", encodeStoredBytes(*bytes, path) } } } };
    return { { "datalessUnread", nlohmann::json::object() } };
}

}
