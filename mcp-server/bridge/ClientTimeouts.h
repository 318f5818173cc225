#pragma once

#include <chrono>

namespace kestrovane::mcpserver::bridge {

struct ClientTimeouts {
    using Duration = std::chrono::steady_clock::duration;

    // A response frame, once its first byte has arrived, must be complete within this span.
    Duration responseFrame = std::chrono::seconds(10);
    // Absolute deadline of a response, from the moment its request is registered.
    Duration responseWait = std::chrono::seconds(1860);
    // How long the acknowledgement of a cancel request is awaited.
    Duration cancelAck = std::chrono::seconds(5);
    // The least time a cancelled request's identifier is remembered, so that its late answer is absorbed.
    Duration canceledID = std::chrono::seconds(30);
};

}
