#pragma once

#include "platform/error/Error.h"

#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace kestrovane {

class PassthroughExportSession;

// How an export ended: success when there is no error.
using ExportOutcome = std::shared_ptr<const Error>;
using ExportCompletion = std::function<void(ExportOutcome)>;

// The exception being handled as an outcome, keeping its type. Only for use inside a catch block.
ExportOutcome currentExportError();
// The exception as an outcome, keeping its type; success when there is none.
ExportOutcome exportOutcome(const std::exception_ptr&);

// Hands the first of an export's outcomes (its completion, its time-out or the caller's cancellation)
// to the waiting call, exactly once.
class ExportContinuationBox {
public:
    // Installs the waiting call's completion. When the box was already completed (the caller was
    // cancelled before the export started), fails the completion at once with a cancellation error
    // and answers false.
    bool setContinuation(ExportCompletion);
    // Delivers the outcome to the installed completion, outside the lock, the first time only.
    void complete(ExportOutcome);
    bool isCompleted() const;

private:
    mutable std::mutex m_lock;
    ExportCompletion m_continuation;
    bool m_isCompleted = false;
};

// Lets the export's completion, which runs on a worker, read the session's final state.
struct ExportSessionBox {
    std::shared_ptr<PassthroughExportSession> exportSession;

    // Success for a completed export; the session's error for a failed or cancelled one that has one;
    // otherwise "Couldn’t combine the recording".
    ExportOutcome result() const;
};

}
