#pragma once

#include "app/capture/errors/ScreenCaptureErrorSnapshot.h"

#include <mutex>
#include <optional>
#include <variant>

namespace kestrovane {

// Carries the result of one capture-stream stop from the stream's completion, which may answer on any
// thread, late or more than once, to the stopper that polls for it. The first answer is kept.
class CaptureStopCompletionBox {
public:
    struct Success {
        bool operator==(const Success&) const = default;
    };
    using Completion = std::variant<ScreenCaptureErrorSnapshot, Success>;

    // A failure when an error snapshot is passed, a success otherwise; ignored once a result is there.
    void complete(std::optional<ScreenCaptureErrorSnapshot> failure);
    std::optional<Completion> result() const;

private:
    mutable std::mutex m_lock;
    std::optional<Completion> m_result;
};

}
