#pragma once

#include "platform/fs/FileDescriptor.h"
#include "tests/support/TemporaryDirectory.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>

namespace kestrovane::mcpserver::test {

// The real server run as an agent runs it: kv_mcp_scripted_parent, playing the scenario's parent, starts
// it with this test's pipes as its standard streams.
class ServerRun {
public:
    // The scenario needs no "server" or "record": the run fills them in.
    explicit ServerRun(nlohmann::json scenario);
    ~ServerRun();
    ServerRun(const ServerRun&) = delete;
    ServerRun& operator=(const ServerRun&) = delete;

    void sendRaw(std::string_view bytes);
    void send(const nlohmann::json& message) { sendRaw(message.dump() + "\n"); }
    // The next line on standard output, or none at its end; fails the test after 20 s.
    std::optional<nlohmann::json> readMessage();
    // Sends the request and returns the response with its id, skipping anything else.
    nlohmann::json request(const nlohmann::json& id, std::string_view method, nlohmann::json params = nlohmann::json::object());
    // The handshake an agent starts every session with.
    void initialize();
    // The response to a tool call sent earlier, skipping anything else.
    nlohmann::json responseTo(const nlohmann::json& id);

    void closeInput() { m_input.reset(); }
    void closeOutput() { m_output.reset(); }

    struct Ending {
        int status = -1;
        std::string standardError;
        // The frames the parent received, as JSON values in arrival order.
        nlohmann::json frames;
    };
    // Waits for the parent, which exits with the server's status.
    Ending finish();

private:
    kestrovane::test::TemporaryDirectory m_folder;
    pid_t m_pid = -1;
    FileDescriptor m_input;
    FileDescriptor m_output;
    std::string m_pending;
    std::string m_standardError;
    std::thread m_errorReader;
};

// A contract of tools: each name with an object input schema and its read-only hint.
struct ContractTool {
    std::string name;
    bool readOnly = false;
};
nlohmann::json contractOf(const std::vector<ContractTool>& tools);

nlohmann::json toolCall(std::string_view tool, nlohmann::json arguments = nlohmann::json::object());

// The code of a tool result's structured content; empty when it has none.
std::string resultCode(const nlohmann::json& response);

}
