#pragma once

#include <chrono>

namespace kestrovane::mcpserver::server {

// How long a call keeps asking again while the application waits for the user's consent.
struct ConsentRetryPolicy {
    using Duration = std::chrono::steady_clock::duration;

    // The pause between two polls.
    Duration interval = std::chrono::seconds(1);
    // Counted from the first consent answer of a call.
    Duration window = std::chrono::seconds(65);

    bool operator==(const ConsentRetryPolicy&) const = default;

    // Zero or negative members replaced by the defaults.
    ConsentRetryPolicy withDefaults() const;
};

}
