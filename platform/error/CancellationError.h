#pragma once

#include "platform/error/Error.h"

#include <exception>
#include <stop_token>

namespace kestrovane {

// What work raises when it sees that it was asked to stop. It is no failure: callers tell it apart from
// every other error, so a run that was called off is never reported as one that went wrong.
class CancellationError : public Error {
public:
    CancellationError();

    static void throwIfRequested(const std::stop_token&);
    // Whether the error is a cancellation rather than a failure.
    static bool isCancellation(const std::exception_ptr&);
};

}
