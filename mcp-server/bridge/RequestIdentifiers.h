#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace kestrovane::mcpserver::bridge {

// The decimal request identifiers of one client, "1" first, shared by every kind of request so that no
// two requests of the process ever carry the same identifier.
class RequestIdentifiers {
public:
    explicit RequestIdentifiers(std::uint64_t issued = 0)
        : m_issued(issued)
    {
    }

    // Throws once the largest 64-bit identifier has been issued, and from then on.
    std::string next();

private:
    std::atomic<std::uint64_t> m_issued;
};

}
