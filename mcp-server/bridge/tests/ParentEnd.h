#pragma once

#include "mcp-server/bridge/Client.h"
#include "mcp-server/framing/tests/DescriptorStream.h"

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kestrovane::mcpserver::test {

// Notices a client wrote, one line each, as standard error would have received them.
class NoticeRecorder {
public:
    bridge::NoticeSink sink();
    // The lines once there are at least count of them, or what there is after a few seconds.
    std::vector<std::string> waitForLines(std::size_t count);
    std::vector<std::string> lines();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
};

// The parent's end of the bridge, played by the test: raw frames in both directions.
class ParentEnd {
public:
    explicit ParentEnd(FileDescriptor socket);

    // The next request frame as it was written; fails the test instead of hanging.
    std::string readRequest();
    void answer(std::string_view json);
    void sendRaw(std::string_view bytes);
    // Whether no byte is waiting, after giving a late writer a moment.
    bool receivedNothing();
    // Whether the client closed its end.
    bool seesEndOfStream();
    // Whether the client has read every byte sent so far, waiting a few seconds at most.
    bool clientReadEverything();
    void close() { m_stream.close(); }

private:
    bool waitReadable(int milliseconds);

    DescriptorStream m_stream;
};

struct Bridge {
    std::shared_ptr<NoticeRecorder> notices;
    std::unique_ptr<ParentEnd> parent;
    std::unique_ptr<bridge::Client> client;
};

Bridge startBridge(bridge::ClientTimeouts timeouts = {});

// A call on its own thread, as one MCP tool call in flight.
std::future<std::string> callAsync(bridge::Client& client, common::CallContext context = {}, std::string arguments = "{}");

// The text of the failure a call ended with; fails the test when it succeeded.
std::string failureText(std::future<std::string>& call);

}
