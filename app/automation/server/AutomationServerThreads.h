#pragma once

#include "app/automation/server/AutomationServer.h"

namespace kestrovane {

// Each serial queue has a long-lived thread of its own, so that a set-up pausing between probes or a
// slow peer authorization never waits for the shared pool; the connection threads are the server's
// own too, so that slow clients hold up neither the shared pool nor each other.
struct AutomationServer::Threads {
    WorkerPool serverThread { 1 };
    WorkerPool peerAuthorizationThread { 1 };
    WorkerPool connectionQueue { connectionThreads };
    SerialQueue queue { "com.kestrovane.automation-server", serverThread };
    SerialQueue peerAuthorizationQueue { "com.kestrovane.automation-peer-authorization", peerAuthorizationThread };

    // A job of the server's queue may run on a thread of none of these (a sync caller's, an accept
    // watch's, or the main thread ending a connection), which must not join the pools nor wait for its
    // own watch either.
    bool isCurrent() const
    {
        return serverThread.isCurrent() || peerAuthorizationThread.isCurrent() || connectionQueue.isCurrent() || queue.isCurrent()
            || peerAuthorizationQueue.isCurrent();
    }
};

}
