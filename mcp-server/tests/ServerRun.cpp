#include "mcp-server/tests/ServerRun.h"

#include "tests/support/EnvironmentPath.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kestrovane::mcpserver::test {

using nlohmann::json;

namespace {

constexpr int outputPatienceMilliseconds = 20000;

std::pair<FileDescriptor, FileDescriptor> makePipe()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    return { FileDescriptor(ends[0]), FileDescriptor(ends[1]) };
}

}

ServerRun::ServerRun(json scenario)
{
    // Writes to a pipe the server has closed must fail here, not end the test program.
    ::signal(SIGPIPE, SIG_IGN);
    scenario["server"] = kestrovane::test::environmentPath("KV_MCP_SERVER").string();
    scenario["record"] = (m_folder / "record.json").string();
    const auto scenarioPath = m_folder.write("scenario.json", scenario.dump());

    auto [childInput, input] = makePipe();
    auto [output, childOutput] = makePipe();
    auto [errors, childErrors] = makePipe();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, childInput.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, childOutput.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, childErrors.get(), 2);
    const std::string program = kestrovane::test::environmentPath("KV_MCP_SCRIPTED_PARENT").string();
    const std::string scenarioArgument = scenarioPath.string();
    char* argv[] = { const_cast<char*>(program.c_str()), const_cast<char*>(scenarioArgument.c_str()), nullptr };
    const int error = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error("cannot start " + program);
    m_input = std::move(input);
    m_output = std::move(output);
    m_errorReader = std::thread([this, errors = std::move(errors)] {
        char buffer[4096];
        for (;;) {
            const auto count = ::read(errors.get(), buffer, sizeof buffer);
            if (count > 0)
                m_standardError.append(buffer, static_cast<std::size_t>(count));
            else if (count == 0 || errno != EINTR)
                return;
        }
    });
}

ServerRun::~ServerRun()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        finish();
    }
}

void ServerRun::sendRaw(std::string_view bytes)
{
    while (!bytes.empty()) {
        const auto written = ::write(m_input.get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        ASSERT_GT(written, 0) << "the server stopped reading";
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::optional<json> ServerRun::readMessage()
{
    for (;;) {
        if (const auto end = m_pending.find('\n'); end != std::string::npos) {
            const auto line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            auto message = json::parse(line, nullptr, false);
            EXPECT_FALSE(message.is_discarded()) << "not one JSON line: " << line;
            return message;
        }
        pollfd readable { m_output.get(), POLLIN, 0 };
        const int ready = ::poll(&readable, 1, outputPatienceMilliseconds);
        if (ready == 0) {
            ADD_FAILURE() << "no output line from the server";
            return std::nullopt;
        }
        char buffer[65536];
        const auto count = ::read(m_output.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            EXPECT_TRUE(m_pending.empty()) << "a partial line at the end: " << m_pending;
            return std::nullopt;
        }
        m_pending.append(buffer, static_cast<std::size_t>(count));
    }
}

json ServerRun::responseTo(const json& id)
{
    while (auto message = readMessage()) {
        if (message->contains("id") && (*message)["id"] == id && !message->contains("method"))
            return *message;
    }
    ADD_FAILURE() << "no response to " << id.dump();
    return json::object();
}

json ServerRun::request(const json& id, std::string_view method, json params)
{
    send({ { "jsonrpc", "2.0" }, { "id", id }, { "method", method }, { "params", std::move(params) } });
    return responseTo(id);
}

void ServerRun::initialize()
{
    const auto answer = request(0, "initialize",
        { { "protocolVersion", "2025-06-18" }, { "capabilities", json::object() }, { "clientInfo", { { "name", "tests" }, { "version", "1" } } } });
    ASSERT_TRUE(answer.contains("result")) << answer.dump();
    send({ { "jsonrpc", "2.0" }, { "method", "notifications/initialized" } });
}

ServerRun::Ending ServerRun::finish()
{
    Ending ending;
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    ending.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (m_errorReader.joinable())
        m_errorReader.join();
    ending.standardError = m_standardError;
    ending.frames = json::array();
    // A parent that was killed wrote no record.
    if (std::filesystem::exists(m_folder / "record.json")) {
        const auto record = json::parse(kestrovane::test::readFile(m_folder / "record.json"), nullptr, false);
        if (record.is_object())
            ending.frames = record.value("frames", json::array());
    }
    return ending;
}

json contractOf(const std::vector<ContractTool>& tools)
{
    json list = json::array();
    for (const auto& tool : tools) {
        list.push_back({ { "name", tool.name }, { "title", "Title of " + tool.name }, { "description", "Does " + tool.name + "." },
            { "inputSchema", { { "type", "object" }, { "properties", { { "projectId", { { "type", "string" } } } } } } },
            { "outputSchema", { { "type", "object" } } },
            { "annotations",
                { { "readOnlyHint", tool.readOnly }, { "destructiveHint", !tool.readOnly }, { "idempotentHint", tool.readOnly },
                    { "openWorldHint", false } } },
            { "wireCommands", { "command." + tool.name } } });
    }
    return { { "contractVersion", "1" }, { "implementationVersion", "2.4.6" }, { "tools", list } };
}

json toolCall(std::string_view tool, json arguments)
{
    return { { "name", tool }, { "arguments", std::move(arguments) } };
}

std::string resultCode(const json& response)
{
    const auto& result = response.value("result", json::object());
    return result.value("structuredContent", json::object()).value("code", "");
}

}
