#include "mcp-server/server/ConsentRetryPolicy.h"

namespace kestrovane::mcpserver::server {

ConsentRetryPolicy ConsentRetryPolicy::withDefaults() const
{
    const ConsentRetryPolicy defaults;
    ConsentRetryPolicy applied = *this;
    if (applied.interval <= Duration::zero())
        applied.interval = defaults.interval;
    if (applied.window <= Duration::zero())
        applied.window = defaults.window;
    return applied;
}

}
