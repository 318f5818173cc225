#pragma once

#include "platform/ipc/RemoteInterface.h"
#include "platform/ipc/ServiceConnection.h"

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <unistd.h>

namespace kestrovane::test {

// What the link's test service exports:
// - "echo:withReply:" (a string) answers it back;
// - "wait:thenEcho:withReply:" (milliseconds, a string) answers it back that much later;
// - "tick:count:withReply:" (a receiver of "tick:", a count) calls "tick:" with 1…count, answers
//   "done", then calls "tick:" once more with 0;
// - "exit:" (a status) ends the service with it.
inline RemoteInterface linkTestInterface()
{
    const std::string number(RemoteInterface::numberClass);
    RemoteInterface ticks("LinkTestTicks", { "tick:" });
    ticks.setClasses({ "tick:", 0, false }, { number });
    RemoteInterface interface("LinkTestService", { "echo:withReply:", "wait:thenEcho:withReply:", "tick:count:withReply:", "exit:" });
    interface.setClasses({ "wait:thenEcho:withReply:", 0, false }, { number });
    interface.setInterface({ "tick:count:withReply:", 0, false }, ticks);
    interface.setClasses({ "tick:count:withReply:", 1, false }, { number });
    interface.setClasses({ "exit:", 0, false }, { number });
    return interface;
}

// Serves linkTestInterface(); counts the operations it ran.
class LinkTestExport final : public ServiceExport {
public:
    std::atomic<int> performed = 0;

    void perform(const ServiceCall& call) override
    {
        ++performed;
        if (call.selector == "echo:withReply:") {
            call.reply.send(nlohmann::json::array({ call.arguments.at(0).get<std::string>() }));
        } else if (call.selector == "wait:thenEcho:withReply:") {
            const auto milliseconds = call.arguments.at(0).get<int>();
            std::thread([reply = call.reply, milliseconds, text = call.arguments.at(1).get<std::string>()] {
                std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
                reply.send(nlohmann::json::array({ text }));
            }).detach();
        } else if (call.selector == "tick:count:withReply:") {
            const auto receiver = call.proxy(0);
            const auto count = call.arguments.at(1).get<int>();
            for (int tick = 1; tick <= count; ++tick)
                receiver.send("tick:", nlohmann::json::array({ tick }));
            call.reply.send(nlohmann::json::array({ "done" }));
            receiver.send("tick:", nlohmann::json::array({ 0 }));
        } else if (call.selector == "exit:") {
            ::_exit(call.arguments.at(0).get<int>());
        }
    }
};

}
