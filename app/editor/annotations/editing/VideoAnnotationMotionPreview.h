#pragma once

#include "platform/exec/MainExecutor.h"
#include "platform/signal/Connection.h"
#include "platform/uuid/Uuid.h"

#include <memory>

namespace kestrovane {

// A running preview of annotation entrances: a short muted playback that returns the playhead when it
// finishes. The record owns its wait for playback to start and its deadline; finishing or abandoning
// the run cancels both.
struct VideoAnnotationMotionPreview {
    // Every deferred callback of the run carries it and acts only while the published run still has it.
    Uuid token;
    // Display seconds.
    double restoreTime = 0;
    // Waits for playback to start; none until installed.
    std::shared_ptr<Connection> startObserver;
    // First the start fallback, then the end timer.
    MainExecutor::Scheduled task;

    void cancel() const
    {
        task.cancel();
        if (startObserver)
            startObserver->disconnect();
    }
};

}
