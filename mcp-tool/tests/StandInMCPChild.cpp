// Takes the place of kestrovane-mcp-server under the tool: reads newline-delimited JSON-RPC 2.0
// requests on standard input and answers each on standard output, as the real server does with an
// agent. "tools/call" is forwarded over descriptor 3 as a private bridge call frame (after asking for
// the contract once) and answered with the bridge's reply. Test methods:
//   test/report       what the process holds: descriptors, directory, environment, arguments, group,
//                     and the signal mask and dispositions of SIGINT, SIGTERM, SIGHUP and SIGPIPE it
//                     started with
//   test/contract     asks the bridge for the contract and answers with its reply
//   test/exit         {"status": n}: exits at once with that status, the bridge left open
//   test/signal       {"signal": n}: raises that signal
//   test/ignoreTerm   ignores SIGTERM from now on
//   test/announceTerm from now on tells each SIGTERM on standard output as a "test/terminationRequested"
//                     notification and goes on
//   test/closeBridge  closes descriptor 3 and goes on reading
//   test/grandchild   starts a process in its group that waits for ever; answers its pid
// Like the real server it closes the bridge and exits with 0 at the end of its input and on SIGTERM
// or SIGINT. It writes through write(2) and leaves through _exit, so nothing is buffered or run late.
#include "platform/fs/Pipe.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>

extern char** environ;

namespace {

using nlohmann::json;

int bridge = 3;
// What the process was given, before it installs its own handlers.
json startingDispositions;
json startingBlockedSignals;
int arguments = 0;
char** argumentList = nullptr;
bool askedForContract = false;
int nextFrameID = 0;

void send(int fd, const std::string& bytes)
{
    if (!kestrovane::writeAll(fd, bytes))
        ::_exit(120);
}

bool readAll(int fd, char* into, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, into + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// One request frame on the bridge and its reply frame: a 4-byte big-endian length, then the JSON.
json exchange(json request)
{
    request["id"] = "stand-in-" + std::to_string(++nextFrameID);
    const auto payload = request.dump();
    const std::uint32_t length = htonl(static_cast<std::uint32_t>(payload.size()));
    send(bridge, std::string(reinterpret_cast<const char*>(&length), 4) + payload);
    std::uint32_t replyLength = 0;
    if (!readAll(bridge, reinterpret_cast<char*>(&replyLength), 4))
        return json { { "bridgeClosed", true } };
    std::string reply(ntohl(replyLength), '\0');
    if (!readAll(bridge, reply.data(), reply.size()))
        return json { { "bridgeClosed", true } };
    return json::parse(reply, nullptr, false);
}

json contract()
{
    askedForContract = true;
    return exchange({ { "operation", "contract" } });
}

json openDescriptors()
{
    json descriptors = json::array();
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return descriptors;
    const int own = ::dirfd(folder);
    while (auto* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        const int number = std::atoi(entry->d_name);
        if (number != own)
            descriptors.push_back(number);
    }
    ::closedir(folder);
    std::sort(descriptors.begin(), descriptors.end());
    return descriptors;
}

json report()
{
    json environment = json::array();
    for (char** entry = environ; *entry; ++entry)
        environment.push_back(*entry);
    json argumentsSeen = json::array();
    for (int index = 0; index < arguments; ++index)
        argumentsSeen.push_back(argumentList[index]);
    char directory[4096] = {};
    return { { "descriptors", openDescriptors() }, { "directory", ::getcwd(directory, sizeof directory) ? directory : "" },
        { "environment", environment }, { "arguments", argumentsSeen }, { "pid", ::getpid() }, { "processGroup", ::getpgrp() },
        { "blockedSignals", startingBlockedSignals }, { "dispositions", startingDispositions } };
}

void recordStartingSignals()
{
    sigset_t mask;
    ::sigprocmask(SIG_SETMASK, nullptr, &mask);
    startingBlockedSignals = json::array();
    for (int signal = 1; signal < 32; ++signal) {
        if (::sigismember(&mask, signal) == 1)
            startingBlockedSignals.push_back(signal);
    }
    startingDispositions = json::object();
    for (int signal : { SIGINT, SIGTERM, SIGHUP, SIGPIPE }) {
        struct sigaction action {};
        ::sigaction(signal, nullptr, &action);
        startingDispositions[std::to_string(signal)] = action.sa_handler == SIG_DFL ? "default" : action.sa_handler == SIG_IGN ? "ignore" : "handler";
    }
}

json startGrandchild()
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only the child's end of the bridge: closing it must end the bridge.
        ::close(bridge);
        for (;;)
            ::pause();
    }
    return { { "pid", pid } };
}

json call(const json& params)
{
    if (!askedForContract)
        contract();
    return exchange({ { "operation", "call" }, { "tool", params.value("name", "") }, { "arguments", params.value("arguments", json::object()) } });
}

void announceTermination(int)
{
    static const char notification[] = "{\"jsonrpc\":\"2.0\",\"method\":\"test/terminationRequested\"}\n";
    if (::write(STDOUT_FILENO, notification, sizeof notification - 1) < 0) {
    }
}

json answer(const std::string& method, const json& params)
{
    if (method == "test/report")
        return report();
    if (method == "test/contract")
        return contract();
    if (method == "test/exit")
        ::_exit(params.value("status", 0));
    if (method == "test/signal") {
        ::raise(params.value("signal", SIGKILL));
        return {};
    }
    if (method == "test/ignoreTerm") {
        ::signal(SIGTERM, SIG_IGN);
        return json::object();
    }
    if (method == "test/announceTerm") {
        ::signal(SIGTERM, announceTermination);
        return json::object();
    }
    if (method == "test/closeBridge") {
        ::close(bridge);
        return json::object();
    }
    if (method == "test/grandchild")
        return startGrandchild();
    if (method == "tools/call")
        return call(params);
    return nullptr;
}

[[noreturn]] void endInOrder(int)
{
    ::close(bridge);
    ::_exit(0);
}

}

int main(int argc, char** argv)
{
    arguments = argc;
    argumentList = argv;
    recordStartingSignals();
    ::signal(SIGTERM, endInOrder);
    ::signal(SIGINT, endInOrder);
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            endInOrder(0);
        pending.append(buffer, static_cast<std::size_t>(got));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const auto request = json::parse(pending.substr(0, end), nullptr, false);
            pending.erase(0, end + 1);
            if (!request.is_object())
                continue;
            const auto result = answer(request.value("method", ""), request.value("params", json::object()));
            json reply { { "jsonrpc", "2.0" }, { "id", request.value("id", json()) } };
            if (result.is_null())
                reply["error"] = { { "code", -32601 }, { "message", "Method not found" } };
            else
                reply["result"] = result;
            send(STDOUT_FILENO, reply.dump() + "\n");
        }
    }
}
