#pragma once

#include "app/model/coding/HashCombine.h"

#include <cstdint>
#include <optional>
#include <string>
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

// A code identity's fields (a signing identity, or the copy of one that a cache key holds).
template<typename Identity>
void combineSigningFields(std::size_t& seed, const Identity& identity, const std::string& identifier)
{
    hashCombine(seed, identifier);
    hashCombine(seed, identity.teamIdentifier);
    combineBytes(seed, identity.cdHash);
}

// The lstat fields both verification caches key files by.
template<typename File>
void combineFileFields(std::size_t& seed, const File& file)
{
    hashCombine(seed, file.device);
    hashCombine(seed, file.inode);
    hashCombine(seed, file.mode);
    hashCombine(seed, file.size);
    hashCombine(seed, file.modifiedSeconds);
    hashCombine(seed, file.modifiedNanoseconds);
    hashCombine(seed, file.changedSeconds);
    hashCombine(seed, file.changedNanoseconds);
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
