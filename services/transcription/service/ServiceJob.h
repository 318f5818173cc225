#pragma once

#include "services/transcription/contract/TranscriptionCancellation.h"

#include <functional>

namespace kestrovane {

// One job registered on a transcription endpoint, queued or running: its cancellation flag, the reply
// that answers it when it is cancelled before its turn, and whether its turn has begun. Shared by
// reference; isRunning is read and written under the endpoint's lock.
struct ServiceJob {
    explicit ServiceJob(std::function<void()> replyToQueuedCancellation)
        : replyToQueuedCancellation(std::move(replyToQueuedCancellation))
    {
    }

    TranscriptionCancellation cancellation;
    const std::function<void()> replyToQueuedCancellation;
    bool isRunning = false;
};

}
