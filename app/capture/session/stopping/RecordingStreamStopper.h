#pragma once

#include "app/capture/errors/ScreenCaptureErrorSnapshot.h"

#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>

namespace kestrovane {

class MainExecutor;

// Stops a capture stream and waits, without blocking the main thread, for the stream to confirm it,
// polling at most every 0.1 s. Past the soft time-out it only warns; at the hard time-out it gives up,
// so a stream that never confirms cannot hold a recording's finalisation forever. Holds no state
// between stops.
class RecordingStreamStopper {
public:
    enum class Outcome { completed, softTimedOut, hardTimedOut };

    // None: the stream stopped cleanly. May be called on any thread, any number of times; the first
    // answer counts.
    using StreamCompletion = std::function<void(std::optional<ScreenCaptureErrorSnapshot>)>;
    using Request = std::function<void(StreamCompletion)>;
    using Now = std::function<double()>;
    // Waits the seconds, then calls back on the main thread: with no error, or with the reason the wait
    // ended early (a CancellationError once the token is cancelled).
    using Sleep = std::function<void(double seconds, std::stop_token, std::function<void(std::exception_ptr)>)>;
    // The outcome, or the stream's own error (a CaptureStreamError), the cancellation or a sleep failure.
    using Result = std::variant<Outcome, std::exception_ptr>;
    using Continuation = std::function<void(Result)>;

    // The host-time clock and timers of the executor's clock.
    explicit RecordingStreamStopper(MainExecutor&);
    RecordingStreamStopper(Now, Sleep);

    // Calls the continuation exactly once. Every log line starts with `context`.
    void stop(Request, double softTimeoutSeconds, double hardTimeoutSeconds, std::string context, std::stop_token, Continuation) const;

private:
    Now m_now;
    Sleep m_sleep;
};

}
