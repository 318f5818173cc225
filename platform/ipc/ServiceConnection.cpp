#include "platform/ipc/ServiceConnection.h"

#include "platform/fs/PosixError.h"
#include "platform/ipc/ServiceFrame.h"
#include "platform/ipc/ServiceLinkError.h"
#include "platform/log/Log.h"

#include <atomic>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sys/socket.h>
#include <utility>
#include <vector>

namespace kestrovane {

namespace {

constexpr std::string_view idKey = "id";
constexpr std::string_view operationKey = "op";
constexpr std::string_view argumentsKey = "args";
constexpr std::string_view proxyKey = "proxy";
constexpr std::string_view proxyValueKey = "$proxy";

const Log& linkLog()
{
    static const Log instance("ServiceLink");
    return instance;
}

std::uint64_t identifierOf(const nlohmann::json& value, std::string_view what)
{
    if (!value.is_number_unsigned())
        throw ServiceLinkError("A message's " + std::string(what) + " is not a whole number.");
    return value.get<std::uint64_t>();
}

// Every argument must be of a class its position admits; a position with an interface of its own
// holds a proxy and nothing else.
void admitArguments(const RemoteInterface& interface, const std::string& selector, bool ofReply, const nlohmann::json& arguments)
{
    if (!arguments.is_array())
        throw ServiceLinkError("The arguments of " + selector + " are not a list.");
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const RemoteInterface::Position position { selector, index, ofReply };
        const auto& argument = arguments[index];
        if (interface.interface(position)) {
            if (!argument.is_object() || argument.size() != 1 || !argument.contains(proxyValueKey))
                throw ServiceLinkError("Argument " + std::to_string(index) + " of " + selector + " is not a proxy.");
            identifierOf(argument.at(proxyValueKey), "proxy");
            continue;
        }
        const auto className = RemoteInterface::wireClass(argument);
        if (!className || !interface.admits(position, *className))
            throw ServiceLinkError("Argument " + std::to_string(index) + " of " + selector + " is of a class its position does not admit.");
    }
}

struct PendingCall {
    std::string selector;
    ServiceConnection::ReplyHandler handler;
};

struct RegisteredReceiver {
    std::shared_ptr<const RemoteInterface> interface;
    ServiceConnection::Receiver receiver;
};

}

struct ServiceConnectionState : std::enable_shared_from_this<ServiceConnectionState> {
    explicit ServiceConnectionState(FileDescriptor descriptor)
        : socket(std::move(descriptor))
    {
    }

    // Guards everything below but the socket.
    std::mutex lock;
    bool resumed = false;
    bool ended = false;
    bool invalidatedByOwner = false;
    std::optional<RemoteInterface> exportedInterface;
    std::shared_ptr<ServiceExport> exported;
    std::optional<RemoteInterface> remoteInterface;
    std::function<void()> interruptionHandler;
    std::function<void()> invalidationHandler;
    std::uint64_t nextCallID = 1;
    std::map<std::uint64_t, PendingCall> pending;
    std::uint64_t nextReceiverID = 1;
    std::map<std::uint64_t, RegisteredReceiver> receivers;

    // Held for one frame written, and to close the socket.
    std::mutex writeLock;
    FileDescriptor socket;

    void write(const nlohmann::json& message)
    {
        std::lock_guard guard(writeLock);
        if (!socket)
            return;
        try {
            ServiceFrame::write(socket.get(), message);
        } catch (const PosixError& error) {
            // The peer is gone; the reader sees the end and fails what is outstanding.
            linkLog().debug("A message could not be sent: %s", { publicField("error", error.message()) });
        } catch (const ServiceLinkError& error) {
            // A message the peer could never read: end the connection instead of leaving a call
            // without an answer.
            linkLog().error("A message was too large to send: %s", { publicField("error", error.message()) });
            ::shutdown(socket.get(), SHUT_RDWR);
        }
    }

    void readLoop()
    {
        while (true) {
            try {
                auto message = ServiceFrame::read(socket.get());
                if (!message)
                    break;
                dispatch(*message);
            } catch (const PosixError& error) {
                linkLog().debug("The connection failed: %s", { publicField("error", error.message()) });
                break;
            } catch (const std::exception& error) {
                linkLog().error("A message was refused and its connection closed: %s", { publicField("error", std::string(error.what())) });
                break;
            }
        }
        end();
    }

    void dispatch(const nlohmann::json& message)
    {
        if (!message.is_object())
            throw ServiceLinkError("A message is not an object.");
        const auto arguments = message.find(argumentsKey);
        if (arguments == message.end())
            throw ServiceLinkError("A message has no arguments.");
        const auto operation = message.find(operationKey);
        if (operation != message.end() && !operation->is_string())
            throw ServiceLinkError("A message's operation is not a name.");
        const auto proxy = message.find(proxyKey);
        const auto id = message.find(idKey);
        if (proxy != message.end()) {
            if (operation == message.end() || id != message.end())
                throw ServiceLinkError("A callback names no operation.");
            deliverCallback(identifierOf(*proxy, "proxy"), operation->get<std::string>(), *arguments);
        } else if (operation != message.end()) {
            perform(operation->get<std::string>(), id == message.end() ? std::nullopt : std::optional(identifierOf(*id, "call number")), *arguments);
        } else if (id != message.end()) {
            deliverReply(identifierOf(*id, "call number"), *arguments);
        } else {
            throw ServiceLinkError("A message is neither a call, a reply nor a callback.");
        }
    }

    void perform(const std::string& selector, std::optional<std::uint64_t> callID, const nlohmann::json& arguments)
    {
        std::shared_ptr<ServiceExport> target;
        const RemoteInterface* interface = nullptr;
        {
            std::lock_guard guard(lock);
            target = exported;
            interface = exportedInterface ? &*exportedInterface : nullptr;
        }
        if (!target || !interface || !interface->hasSelector(selector))
            throw ServiceLinkError("The operation " + selector + " is not exported here.");
        admitArguments(*interface, selector, false, arguments);
        ServiceReply reply;
        if (callID)
            reply = ServiceReply(std::make_shared<ServiceReply::Target>(weak_from_this(), *callID));
        std::weak_ptr<ServiceConnectionState> self = weak_from_this();
        target->perform(ServiceCall { selector, arguments, reply, [self, &arguments](std::size_t index) {
                                         return ServiceProxy(self, arguments.at(index).at(proxyValueKey).get<std::uint64_t>());
                                     } });
    }

    void deliverReply(std::uint64_t callID, const nlohmann::json& arguments)
    {
        PendingCall call;
        {
            std::lock_guard guard(lock);
            auto found = pending.find(callID);
            // A reply to nothing outstanding is ignored: the call may have failed already.
            if (found == pending.end())
                return;
            if (remoteInterface)
                admitArguments(*remoteInterface, found->second.selector, true, arguments);
            call = std::move(found->second);
            pending.erase(found);
        }
        call.handler(&arguments);
    }

    void deliverCallback(std::uint64_t proxyID, const std::string& selector, const nlohmann::json& arguments)
    {
        RegisteredReceiver registered;
        {
            std::lock_guard guard(lock);
            auto found = receivers.find(proxyID);
            if (found == receivers.end())
                throw ServiceLinkError("A callback names a proxy that was never passed.");
            registered = found->second;
        }
        if (!registered.interface->hasSelector(selector))
            throw ServiceLinkError("The callback " + selector + " is not part of its proxy's interface.");
        admitArguments(*registered.interface, selector, false, arguments);
        registered.receiver(selector, arguments);
    }

    void end()
    {
        std::map<std::uint64_t, PendingCall> failed;
        std::function<void()> interruption;
        std::function<void()> invalidation;
        bool byOwner = false;
        {
            std::lock_guard guard(lock);
            if (ended)
                return;
            ended = true;
            byOwner = invalidatedByOwner;
            failed.swap(pending);
            interruption = std::move(interruptionHandler);
            invalidation = std::move(invalidationHandler);
            // What the connection refers to may refer back to it: let go of it all.
            exported.reset();
            receivers.clear();
        }
        {
            std::lock_guard guard(writeLock);
            socket.reset();
        }
        for (auto& [id, call] : failed)
            call.handler(nullptr);
        if (!byOwner && interruption)
            interruption();
        if (invalidation)
            invalidation();
    }
};

struct ServiceReply::Target {
    Target(std::weak_ptr<ServiceConnectionState> connection, std::uint64_t callID)
        : connection(std::move(connection))
        , callID(callID)
    {
    }

    std::weak_ptr<ServiceConnectionState> connection;
    std::uint64_t callID;
    std::atomic<bool> sent = false;
};

ServiceReply::ServiceReply(std::shared_ptr<Target> target)
    : m_target(std::move(target))
{
}

void ServiceReply::send(nlohmann::json arguments) const
{
    if (!m_target || m_target->sent.exchange(true))
        return;
    if (auto connection = m_target->connection.lock())
        connection->write(nlohmann::json { { idKey, m_target->callID }, { argumentsKey, std::move(arguments) } });
}

ServiceProxy::ServiceProxy(std::weak_ptr<ServiceConnectionState> connection, std::uint64_t id)
    : m_connection(std::move(connection))
    , m_id(id)
{
}

void ServiceProxy::send(std::string_view selector, nlohmann::json arguments) const
{
    if (auto connection = m_connection.lock())
        connection->write(nlohmann::json { { proxyKey, m_id }, { operationKey, selector }, { argumentsKey, std::move(arguments) } });
}

ServiceConnection::ServiceConnection(FileDescriptor socket)
    : m_state(std::make_shared<ServiceConnectionState>(std::move(socket)))
{
}

ServiceConnection::~ServiceConnection()
{
    invalidate();
    if (!m_reader.joinable())
        return;
    if (m_reader.get_id() == std::this_thread::get_id())
        m_reader.detach();
    else
        m_reader.join();
}

void ServiceConnection::setExportedObject(RemoteInterface interface, std::shared_ptr<ServiceExport> exported)
{
    std::lock_guard guard(m_state->lock);
    m_state->exportedInterface = std::move(interface);
    m_state->exported = std::move(exported);
}

void ServiceConnection::setRemoteInterface(RemoteInterface interface)
{
    std::lock_guard guard(m_state->lock);
    m_state->remoteInterface = std::move(interface);
}

void ServiceConnection::setInterruptionHandler(std::function<void()> handler)
{
    std::lock_guard guard(m_state->lock);
    m_state->interruptionHandler = std::move(handler);
}

void ServiceConnection::setInvalidationHandler(std::function<void()> handler)
{
    std::lock_guard guard(m_state->lock);
    m_state->invalidationHandler = std::move(handler);
}

void ServiceConnection::resume()
{
    {
        std::lock_guard guard(m_state->lock);
        if (m_state->resumed || m_state->ended)
            return;
        m_state->resumed = true;
    }
    m_reader = std::thread([state = m_state] { state->readLoop(); });
}

void ServiceConnection::invalidate()
{
    bool resumed = false;
    {
        std::lock_guard guard(m_state->lock);
        if (m_state->ended || m_state->invalidatedByOwner)
            return;
        m_state->invalidatedByOwner = true;
        resumed = m_state->resumed;
    }
    if (!resumed) {
        m_state->end();
        return;
    }
    // Wakes the reader, which ends the connection on its own thread.
    std::lock_guard guard(m_state->writeLock);
    if (m_state->socket)
        ::shutdown(m_state->socket.get(), SHUT_RDWR);
}

bool ServiceConnection::hasEnded() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->ended;
}

void ServiceConnection::call(std::string_view selector, nlohmann::json arguments, ReplyHandler handler)
{
    std::uint64_t callID = 0;
    {
        std::lock_guard guard(m_state->lock);
        if (!m_state->ended) {
            callID = m_state->nextCallID++;
            m_state->pending.emplace(callID, PendingCall { std::string(selector), std::move(handler) });
        }
    }
    if (callID == 0) {
        handler(nullptr);
        return;
    }
    m_state->write(nlohmann::json { { idKey, callID }, { operationKey, selector }, { argumentsKey, std::move(arguments) } });
}

void ServiceConnection::send(std::string_view selector, nlohmann::json arguments)
{
    m_state->write(nlohmann::json { { operationKey, selector }, { argumentsKey, std::move(arguments) } });
}

nlohmann::json ServiceConnection::exportReceiver(const RemoteInterface& interface, Receiver receiver)
{
    std::lock_guard guard(m_state->lock);
    const std::uint64_t id = m_state->nextReceiverID++;
    m_state->receivers.emplace(id, RegisteredReceiver { std::make_shared<const RemoteInterface>(interface), std::move(receiver) });
    return nlohmann::json { { proxyValueKey, id } };
}

}
