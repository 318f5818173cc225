#pragma once

#include "platform/json/EnumRawValues.h"
#include "platform/uuid/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// The audio one recognition was made from: the project, its audio tracks (1 to 64 distinct ids of at
// least 1, kept ascending), what the tracks carry, and the media's SHA-256 when known.
class TranscriptSource {
public:
    enum class Role { unspecified, microphone, systemAudio, mixed };

    static constexpr std::size_t maximumTrackCount = 64;

    // Without a role, one track is `unspecified` and several are `mixed`; several tracks must be
    // `mixed`. A digest is 64 lower-case hexadecimal digits. Throws TranscriptError::invalidSource.
    TranscriptSource(Uuid projectID, std::vector<std::int32_t> audioTrackIDs, std::optional<Role> = std::nullopt,
        std::optional<std::string> mediaSHA256 = std::nullopt);

    const Uuid& projectID() const { return m_projectID; }
    const std::vector<std::int32_t>& audioTrackIDs() const { return m_audioTrackIDs; }
    Role role() const { return m_role; }
    const std::optional<std::string>& mediaSHA256() const { return m_mediaSHA256; }

    // "audioTrackID" is required and must be the lowest id; "audioTrackIDs" is written only for several tracks.
    static TranscriptSource decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const TranscriptSource&, const CodingPath& = {});

    bool operator==(const TranscriptSource&) const = default;

private:
    Uuid m_projectID;
    std::vector<std::int32_t> m_audioTrackIDs;
    Role m_role;
    std::optional<std::string> m_mediaSHA256;
};

template<>
struct EnumRawValues<TranscriptSource::Role> {
    using Role = TranscriptSource::Role;
    static constexpr std::string_view typeName = "TranscriptSource.Role";
    static constexpr RawValueCase<Role> cases[] = {
        { Role::unspecified, "unspecified" },
        { Role::microphone, "microphone" },
        { Role::systemAudio, "systemAudio" },
        { Role::mixed, "mixed" },
    };
};

// A SHA-256 digest written as 64 lower-case hexadecimal digits, as sources and models name theirs.
bool isLowerHexDigest(const std::string&);

}
