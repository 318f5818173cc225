#pragma once

#include <stop_token>
#include <string>
#include <string_view>

namespace kestrovane::mcp {

// How the bridge holds its transport: one request line out, one reply line back, bytes only.
class KestrovaneSocketTransporting {
public:
    virtual ~KestrovaneSocketTransporting() = default;

    // The request without its line feed and a time-out in whole seconds; the reply without its line
    // feed. Throws KestrovaneSocketTransportError, or CancellationError once the stop is requested.
    virtual std::string exchange(std::string_view request, int timeoutSeconds, std::stop_token = {}) const = 0;
};

}
