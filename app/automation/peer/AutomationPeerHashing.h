#pragma once

#include "app/model/coding/HashCombine.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Hashing shared by the peer records. Records that carry the same fields (a snapshot and an ancestor,
// a session and its consent identity) hash them through one function, so equal fields hash alike.
namespace kestrovane::AutomationPeerHashing {

inline void combineBytes(std::size_t& seed, const std::vector<std::uint8_t>& bytes)
{
    hashCombine(seed, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

inline void combineBytes(std::size_t& seed, const std::optional<std::vector<std::uint8_t>>& bytes)
{
    hashCombine(seed, bytes.has_value());
    if (bytes)
        combineBytes(seed, *bytes);
}

template<typename Process>
void combineProcessFields(std::size_t& seed, const Process& process)
{
    hashCombine(seed, process.pid);
    hashCombine(seed, process.parentPID);
    hashCombine(seed, process.startSeconds);
    hashCombine(seed, process.startMicroseconds);
    hashCombine(seed, process.executablePath);
    hashCombine(seed, process.effectiveUserID);
    hashCombine(seed, process.realUserID);
}

template<typename Session>
void combineSessionFields(std::size_t& seed, const Session& session)
{
    hashCombine(seed, session.agent);
    hashCombine(seed, session.auditSessionID);
    hashCombine(seed, session.clientPID);
    hashCombine(seed, session.clientStartSeconds);
    hashCombine(seed, session.clientStartMicroseconds);
    hashCombine(seed, session.clientExecutablePath);
    hashCombine(seed, session.host);
    hashCombine(seed, session.hostPID);
    hashCombine(seed, session.hostStartSeconds);
    hashCombine(seed, session.hostStartMicroseconds);
}

}
