// kv_mcp_scripted_parent <scenario.json>: plays kestrovane-mcp for the MCP server, which it starts as its
// child with its own standard streams and the bridge on descriptor 3. The scenario says how the parent
// answers: the contract and each tool's calls take one step each (an answer, a remote error, a consent
// answer, a hold or a closed socket, optionally followed by a signal to the server), and cancels are
// answered or ignored; with "announce", each call's arrival is told on standard error. Every frame it
// received and the server's exit status are recorded to a file, and the parent exits with that status, so
// an agent's client sees the server's ending as its own.

#include "mcp-server/framing/Frame.h"
#include "mcp-server/framing/tests/DescriptorStream.h"
#include "tests/support/ExecArguments.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using nlohmann::json;
using namespace kestrovane;
using namespace kestrovane::mcpserver;

constexpr std::uint32_t frameLimit = 17825792;

[[noreturn]] void giveUp(const std::string& text)
{
    std::cerr << "kv_mcp_scripted_parent: " << text << std::endl;
    std::exit(125);
}

// The steps of one request kind, taken in order; the last one repeats.
class Steps {
public:
    Steps() = default;
    explicit Steps(json steps)
        : m_steps(steps.is_array() ? std::move(steps) : json::array({ std::move(steps) }))
    {
    }
    json next()
    {
        if (m_steps.empty())
            return json { { "hold", true } };
        const auto& step = m_steps.at(std::min(m_taken, m_steps.size() - 1));
        ++m_taken;
        return step;
    }

private:
    json m_steps = json::array();
    std::size_t m_taken = 0;
};

// What the child finds on descriptor 3, and the parent's end of it when it is a bridge.
struct Descriptor3 {
    FileDescriptor parentEnd;
    FileDescriptor childEnd;
};

FileDescriptor aboveStandardRange(FileDescriptor descriptor)
{
    // Far above 3, so that placing the child's end at 3 is always a real move that clears close-on-exec.
    FileDescriptor moved(::fcntl(descriptor.get(), F_DUPFD_CLOEXEC, 10));
    if (!moved)
        giveUp("cannot move a descriptor");
    return moved;
}

Descriptor3 makeDescriptor3(const std::string& kind)
{
    if (kind == "missing")
        return {};
    int ends[2];
    int made = -1;
    if (kind == "pipe")
        made = ::pipe2(ends, O_CLOEXEC);
    else if (kind == "datagram")
        made = ::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends);
    else if (kind == "socket")
        made = ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends);
    else
        giveUp("unknown descriptor 3 kind " + kind);
    if (made != 0)
        giveUp("cannot make descriptor 3");
    return { aboveStandardRange(FileDescriptor(ends[0])), aboveStandardRange(FileDescriptor(ends[1])) };
}

pid_t spawnServer(const std::vector<std::string>& arguments, const Descriptor3& descriptor3)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (descriptor3.childEnd)
        posix_spawn_file_actions_adddup2(&actions, descriptor3.childEnd.get(), 3);
    else
        posix_spawn_file_actions_addclose(&actions, 3);
    const auto argv = kestrovane::test::execArguments(arguments);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        giveUp("cannot start " + arguments[0] + ": " + std::strerror(error));
    return pid;
}

int signalNamed(const std::string& name)
{
    static const std::map<std::string, int> names { { "SIGTERM", SIGTERM }, { "SIGINT", SIGINT } };
    const auto found = names.find(name);
    if (found == names.end())
        giveUp("unknown signal " + name);
    return found->second;
}

class ScriptedParent {
public:
    ScriptedParent(const json& scenario, FileDescriptor bridge, pid_t server)
        : m_stream(std::move(bridge))
        , m_server(server)
        , m_contract(scenario.value("contract", json { { "hold", true } }))
        , m_answerCancels(scenario.value("cancels", "answer") == "answer")
        , m_announce(scenario.value("announce", false))
    {
        const json calls = scenario.value("calls", json::object());
        for (const auto& [tool, steps] : calls.items())
            m_calls.emplace(tool, Steps(steps));
    }

    // Serves the bridge until the server closes it or a step closes it.
    void serve()
    {
        for (;;) {
            std::string frame;
            try {
                frame = framing::read(m_stream, frameLimit);
            } catch (const common::ServerError&) {
                return;
            }
            auto request = json::parse(frame, nullptr, false);
            m_frames.push_back(request);
            if (!request.is_object() || !handle(request))
                return;
        }
    }

    const json& frames() const { return m_frames; }

private:
    // Whether to go on serving.
    bool handle(const json& request)
    {
        const auto id = request.value("id", "");
        const auto operation = request.value("operation", "");
        if (operation == "contract")
            return take(id, m_contract.next());
        if (operation == "call") {
            const auto tool = request.value("tool", "");
            // A client that must act while a call is held learns here that the call has arrived.
            if (m_announce)
                std::cerr << "kv_mcp_scripted_parent: received call " << tool << std::endl;
            return take(id, m_calls[tool].next());
        }
        if (operation == "cancel" && m_answerCancels)
            answer({ { "id", id }, { "ok", true }, { "payload", json::object() } });
        return true;
    }

    bool take(const std::string& id, const json& step)
    {
        if (step.contains("answer"))
            answer({ { "id", id }, { "ok", true }, { "payload", step["answer"] } });
        else if (step.contains("error"))
            answer({ { "id", id }, { "ok", false }, { "error", step["error"] } });
        else if (step.value("consent", false))
            answer({ { "id", id }, { "ok", false },
                { "error", { { "code", "session_consent_pending" }, { "message", "Approve this session in Kestrovane." } } } });
        const bool closes = step.value("close", false);
        if (closes)
            ::shutdown(m_stream.descriptor(), SHUT_RDWR);
        if (step.contains("signal"))
            ::kill(m_server, signalNamed(step["signal"]));
        return !closes;
    }

    void answer(const json& response)
    {
        try {
            framing::write(m_stream, response.dump(), frameLimit);
        } catch (const common::ServerError&) {
            // The server went away; its exit status tells the rest.
        }
    }

    mcpserver::test::DescriptorStream m_stream;
    pid_t m_server;
    Steps m_contract;
    std::map<std::string, Steps> m_calls;
    bool m_answerCancels;
    bool m_announce;
    json m_frames = json::array();
};

int exitStatusOf(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}

int main(int argc, char** argv)
{
    if (argc != 2)
        giveUp("usage: kv_mcp_scripted_parent <scenario.json>");
    std::ifstream file(argv[1]);
    const auto scenario = json::parse(file, nullptr, false);
    if (!scenario.is_object())
        giveUp("the scenario is not a JSON object");
    // A client that goes away must not kill the parent before it has recorded how the server ended.
    ::signal(SIGPIPE, SIG_IGN);

    std::vector<std::string> arguments { scenario.value("server", "") };
    const json extraArguments = scenario.value("arguments", json::array());
    for (const auto& argument : extraArguments)
        arguments.push_back(argument);
    auto descriptor3 = makeDescriptor3(scenario.value("descriptor3", "socket"));
    const pid_t server = spawnServer(arguments, descriptor3);
    descriptor3.childEnd.reset();

    json frames = json::array();
    if (descriptor3.parentEnd && scenario.value("descriptor3", "socket") == "socket") {
        ScriptedParent parent(scenario, std::move(descriptor3.parentEnd), server);
        parent.serve();
        frames = parent.frames();
    }
    int status = 0;
    while (::waitpid(server, &status, 0) < 0) {
        if (errno != EINTR)
            giveUp("cannot wait for the server");
    }
    const int exitStatus = exitStatusOf(status);
    std::ofstream(scenario.value("record", "/dev/null")) << json { { "frames", frames }, { "exitStatus", exitStatus } }.dump();
    return exitStatus;
}
