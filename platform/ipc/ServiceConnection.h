#pragma once

#include "platform/fs/FileDescriptor.h"
#include "platform/ipc/RemoteInterface.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <thread>

namespace kestrovane {

struct ServiceConnectionState;

// The way back to the caller of one call: the first send() delivers its reply, later ones do nothing.
// Copyable and callable from any thread; a reply into a connection that has ended goes nowhere.
class ServiceReply {
public:
    ServiceReply() = default;
    // The reply's arguments, as an array.
    void send(nlohmann::json arguments) const;

    struct Target;

private:
    friend struct ServiceConnectionState;
    explicit ServiceReply(std::shared_ptr<Target>);
    std::shared_ptr<Target> m_target;
};

// A receiver the peer passed as an argument: what is sent through it reaches the receiver the peer
// registered for it, as one-way callbacks. Copyable and callable from any thread.
class ServiceProxy {
public:
    ServiceProxy() = default;
    void send(std::string_view selector, nlohmann::json arguments) const;

private:
    friend struct ServiceConnectionState;
    ServiceProxy(std::weak_ptr<ServiceConnectionState>, std::uint64_t id);
    std::weak_ptr<ServiceConnectionState> m_connection;
    std::uint64_t m_id = 0;
};

// One operation as it reaches the exported object: each argument already admitted by its position.
struct ServiceCall {
    std::string selector;
    // An array, one element per argument.
    const nlohmann::json& arguments;
    // Sends nothing for a one-way message.
    ServiceReply reply;
    // The proxy at an argument whose position the interface gives an interface of its own.
    std::function<ServiceProxy(std::size_t argument)> proxy;
};

// What a connection exports: it runs each operation on the connection's reader thread, so it must
// return soon (register, queue, answer later through the reply).
class ServiceExport {
public:
    virtual ~ServiceExport() = default;
    // Decodes every argument before anything runs; an argument that does not decode throws
    // (CodingError), and the connection then ends as for any message it refuses.
    virtual void perform(const ServiceCall&) = 0;
};

// Either end of one connection of a service link: a stream socket carrying frames of calls
// {"id", "op", "args"} each answered by one reply {"id", "args"}, one-way messages {"op", "args"}, and
// callbacks {"proxy", "op", "args"} to a receiver passed as an argument ({"$proxy": id}).
//
// One reader thread, started by resume(), reads the messages and runs what they ask: the exported
// operations, the reply handlers and the receivers. Sends go out from any thread, one frame at a time.
// Whatever the reader refuses (see ServiceLinkError) ends the connection; the peer sees its end.
//
// The connection ends once. An end from the peer's side (end of stream, a reset, the peer's process
// ended, a message refused) runs the interruption handler, then the invalidation handler;
// invalidate() by the owner runs the invalidation handler alone. Both run on the reader thread, after
// every outstanding call has failed.
class ServiceConnection {
public:
    // Called once: with the reply's arguments, admitted by the remote interface, or with null when the
    // connection ended first. A handler that throws (a reply that does not decode) ends the connection.
    using ReplyHandler = std::function<void(const nlohmann::json* arguments)>;
    using Receiver = std::function<void(const std::string& selector, const nlohmann::json& arguments)>;

    explicit ServiceConnection(FileDescriptor socket);
    // Invalidates the connection and waits for its reader thread (unless called on it).
    ~ServiceConnection();
    ServiceConnection(const ServiceConnection&) = delete;
    ServiceConnection& operator=(const ServiceConnection&) = delete;

    // Set before resume().
    void setExportedObject(RemoteInterface, std::shared_ptr<ServiceExport>);
    // The peer's exported interface, by which replies are admitted.
    void setRemoteInterface(RemoteInterface);
    void setInterruptionHandler(std::function<void()>);
    void setInvalidationHandler(std::function<void()>);

    void resume();
    // Any thread; does nothing once the connection has ended.
    void invalidate();
    // Whether the connection has ended and its handlers have run.
    bool hasEnded() const;

    // Any thread. A call on a connection that has ended fails at once, on the calling thread.
    void call(std::string_view selector, nlohmann::json arguments, ReplyHandler);
    void send(std::string_view selector, nlohmann::json arguments);
    // The argument value that passes `receiver` as a proxy of `interface`. It stays registered for
    // the connection's life, so callbacks that come after the call's reply still reach it.
    nlohmann::json exportReceiver(const RemoteInterface& interface, Receiver receiver);

private:
    std::shared_ptr<ServiceConnectionState> m_state;
    std::thread m_reader;
};

}
