#include "mcp-server/bridge/Client.h"

#include "mcp-server/bridge/BridgeErrors.h"
#include "mcp-server/common/Quoted.h"
#include "mcp-server/framing/Frame.h"
#include "mcp-server/strictjson/Compact.h"
#include "mcp-server/strictjson/Validate.h"

#include <algorithm>
#include <unistd.h>

namespace kestrovane::mcpserver::bridge {

using common::ServerError;

namespace {

constexpr std::size_t maximumPending = 8;
constexpr std::size_t maximumAwaitedAcknowledgements = 8;
constexpr std::size_t maximumTombstones = 32;
constexpr auto writeTimeout = std::chrono::seconds(5);
constexpr auto defaultResponseWait = std::chrono::seconds(1860);

ClientTimeouts withDefaults(ClientTimeouts timeouts)
{
    if (timeouts.responseWait <= ClientTimeouts::Duration::zero())
        timeouts.responseWait = defaultResponseWait;
    return timeouts;
}

std::string unacknowledgedNotice(const std::string& id)
{
    return "bridge cancellation " + id
        + " was not acknowledged before its deadline; dropped it without closing the private stream";
}

}

NoticeSink standardErrorNotices()
{
    return [](std::string_view line) {
        // Notices are best effort: a closed standard error must not fail the bridge.
        [[maybe_unused]] auto written = ::write(STDERR_FILENO, line.data(), line.size());
    };
}

void Client::ResultSlot::deliver(RequestResult delivered)
{
    {
        std::lock_guard lock(mutex);
        result = std::move(delivered);
    }
    ready.notify_all();
}

Client::Client(FileDescriptor connection, ClientTimeouts timeouts, NoticeSink diagnostics)
    : m_timeouts(withDefaults(timeouts))
    , m_diagnostics(std::move(diagnostics))
    // Every response deadline lies responseWait after its request, so a reader that re-checks at least
    // that often never needs waking for a new one.
    , m_socket(std::move(connection), m_timeouts.responseWait)
    , m_done(m_donePromise.get_future().share())
    , m_timers([this](const std::string& id) { expireAcknowledgement(id); })
    , m_reader([this] { readLoop(); })
{
}

Client::~Client()
{
    close();
    m_reader.join();
}

std::unique_ptr<Client> newClientWithDiagnostics(FileDescriptor connection, ClientTimeouts timeouts, NoticeSink diagnostics)
{
    return std::make_unique<Client>(std::move(connection), timeouts, std::move(diagnostics));
}

std::string Client::contract(const common::CallContext& context)
{
    return request(context, { .id = m_identifiers.next(), .operation = "contract" });
}

std::string Client::call(const common::CallContext& context, std::string_view toolName, std::string_view arguments)
{
    if (arguments.empty())
        arguments = "{}";
    if (toolName.empty())
        throw ServerError(emptyToolName);
    try {
        strictjson::validate(arguments);
    } catch (const ServerError& error) {
        throw ServerError::wrapping("invalid Kestrovane tool arguments: ", error);
    }
    return request(context, { .id = m_identifiers.next(), .operation = "call", .tool = std::string(toolName),
                                .arguments = strictjson::compacted(arguments) });
}

void Client::close()
{
    fail(ServerError(bridgeClosed));
}

std::optional<ServerError> Client::err() const
{
    std::lock_guard lock(m_stateMu);
    return m_closeErr;
}

// Encoding comes first: a request the parent would refuse never takes a slot and never reaches it.
std::string Client::request(const common::CallContext& context, const RequestEnvelope& envelope)
{
    std::string encoded = encodeRequest(envelope);
    auto slot = std::make_shared<ResultSlot>();
    Notices notices;
    std::optional<ServerError> refusal;
    std::optional<ServerError> deadlineError;
    {
        std::lock_guard lock(m_stateMu);
        auto now = Clock::now();
        sweepExpiredLocked(now, notices);
        if (m_closed) {
            refusal = closeErrorLocked();
        } else if (m_pending.size() >= maximumPending) {
            refusal = ServerError(tooManyRequests);
        } else {
            m_pending[envelope.id] = { slot, now + m_timeouts.responseWait };
            deadlineError = updateReadDeadlineLocked();
        }
    }
    logNotices(notices);
    if (refusal)
        throw *refusal;
    if (deadlineError) {
        removePending(envelope.id);
        fail(*deadlineError);
        throw *deadlineError;
    }
    try {
        writeEncoded(encoded);
    } catch (const ServerError& writeError) {
        auto removalError = removePending(envelope.id);
        auto failure = removalError ? ServerError::joined(writeError, *removalError) : writeError;
        fail(failure);
        throw failure;
    }
    return awaitResult(context, envelope.id, *slot);
}

std::string Client::awaitResult(const common::CallContext& context, const std::string& id, ResultSlot& slot)
{
    std::unique_lock lock(slot.mutex);
    auto arrived = [&] { return slot.result.has_value(); };
    bool delivered = context.deadline ? slot.ready.wait_until(lock, context.stop, *context.deadline, arrived)
                                      : slot.ready.wait(lock, context.stop, arrived);
    if (!delivered) {
        lock.unlock();
        giveUp(id);
        throw context.endReason().value_or(ServerError(common::contextCanceled));
    }
    RequestResult result = std::move(*slot.result);
    if (result.error)
        throw *result.error;
    const ResponseEnvelope& response = *result.response;
    if (response.ok) {
        if (!response.payload || response.payload->empty())
            throw ServerError("bridge returned an empty payload");
        return *response.payload;
    }
    if (!response.error)
        throw ServerError("bridge returned an error without details");
    throw *response.error;
}

void Client::giveUp(const std::string& id)
{
    auto [wasPending, deadlineError] = cancelPending(id);
    if (deadlineError)
        fail(*deadlineError);
    if (!wasPending)
        return;
    try {
        sendCancel(id);
    } catch (const ServerError& error) {
        fail(error);
    }
}

std::optional<ServerError> Client::removePending(const std::string& id)
{
    std::lock_guard lock(m_stateMu);
    m_pending.erase(id);
    return updateReadDeadlineLocked();
}

std::pair<bool, std::optional<ServerError>> Client::cancelPending(const std::string& id)
{
    Notices notices;
    std::pair<bool, std::optional<ServerError>> outcome { false, std::nullopt };
    {
        std::lock_guard lock(m_stateMu);
        auto now = Clock::now();
        sweepExpiredLocked(now, notices);
        if (auto found = m_pending.find(id); found != m_pending.end()) {
            auto responseDeadline = found->second.deadline;
            m_pending.erase(found);
            reserveCanceledTargetSlotLocked(notices);
            m_canceledTargets[id] = std::max(responseDeadline, now + m_timeouts.canceledID);
            outcome = { true, updateReadDeadlineLocked() };
        }
    }
    logNotices(notices);
    return outcome;
}

void Client::sendCancel(const std::string& target)
{
    RequestEnvelope envelope { .id = m_identifiers.next(), .operation = "cancel", .targetId = target };
    std::string encoded = encodeRequest(envelope);
    Notices notices;
    std::optional<ServerError> refusal;
    std::optional<Clock::time_point> acknowledgementDeadline;
    {
        std::lock_guard lock(m_stateMu);
        auto now = Clock::now();
        sweepExpiredLocked(now, notices);
        if (m_closed) {
            refusal = closeErrorLocked();
        } else if (m_cancelAcks.size() < maximumAwaitedAcknowledgements) {
            acknowledgementDeadline = now + m_timeouts.cancelAck;
            m_cancelAcks[envelope.id] = *acknowledgementDeadline;
        }
    }
    if (!refusal && !acknowledgementDeadline) {
        // The tombstone of the target stays, so its late answer is still absorbed.
        notices.push_back("skipped the cancel frame for request " + target + ": "
            + std::to_string(maximumAwaitedAcknowledgements) + " cancellations are already unacknowledged");
    }
    logNotices(notices);
    if (refusal)
        throw *refusal;
    if (!acknowledgementDeadline)
        return;
    m_timers.schedule(envelope.id, *acknowledgementDeadline);
    try {
        writeEncoded(encoded);
    } catch (const ServerError&) {
        std::lock_guard lock(m_stateMu);
        m_cancelAcks.erase(envelope.id);
        throw;
    }
}

void Client::writeEncoded(std::string_view encoded)
{
    std::lock_guard lock(m_writeMu);
    m_socket.writeFrame(encoded, maximumRequestLength, writeTimeout);
}

void Client::expireAcknowledgement(const std::string& id)
{
    Notices notices;
    {
        std::lock_guard lock(m_stateMu);
        if (m_cancelAcks.erase(id) == 1)
            notices.push_back(unacknowledgedNotice(id));
    }
    logNotices(notices);
}

void Client::readLoop()
{
    for (;;) {
        std::string frame;
        try {
            frame = readFrame();
        } catch (const ServerError& error) {
            fail(error.is(common::endOfStream) ? ServerError(bridgeClosed) : error);
            return;
        }
        try {
            strictjson::validate(frame);
        } catch (const ServerError& error) {
            fail(ServerError::wrapping("ambiguous bridge response JSON: ", error));
            return;
        }
        ResponseEnvelope envelope;
        try {
            envelope = decodeResponse(frame);
        } catch (const ServerError& error) {
            fail(ServerError::wrapping("decode bridge response: ", error));
            return;
        }
        if (auto violation = validateResponse(envelope)) {
            fail(*violation);
            return;
        }
        if (!dispatch(std::move(envelope)))
            return;
    }
}

std::string Client::readFrame()
{
    try {
        m_socket.waitUntilBuffered();
    } catch (const ServerError& error) {
        std::lock_guard lock(m_stateMu);
        throw classifyReadErrorLocked(error, false);
    }
    std::optional<ServerError> deadlineError;
    {
        std::lock_guard lock(m_stateMu);
        m_frameDeadline = Clock::now() + m_timeouts.responseFrame;
        deadlineError = updateReadDeadlineLocked();
    }
    std::optional<ServerError> failure;
    std::string frame;
    try {
        frame = framing::read(m_socket, maximumResponseLength);
    } catch (const ServerError& error) {
        failure = error;
    }
    {
        std::lock_guard lock(m_stateMu);
        if (failure)
            failure = classifyReadErrorLocked(*failure, true);
        m_frameDeadline.reset();
        if (auto clearingError = updateReadDeadlineLocked())
            deadlineError = deadlineError ? ServerError::joined(*deadlineError, *clearingError) : *clearingError;
    }
    if (failure && deadlineError)
        throw ServerError::joined(*failure, *deadlineError);
    if (failure || deadlineError)
        throw failure ? *failure : *deadlineError;
    return frame;
}

// Places one valid answer; returns false when the answer failed the client.
bool Client::dispatch(ResponseEnvelope envelope)
{
    Notices notices;
    std::shared_ptr<ResultSlot> slot;
    std::optional<ServerError> failure;
    bool acknowledgement = false;
    {
        std::lock_guard lock(m_stateMu);
        sweepExpiredLocked(Clock::now(), notices);
        if (auto found = m_pending.find(envelope.id); found != m_pending.end()) {
            slot = found->second.slot;
            m_pending.erase(found);
            failure = updateReadDeadlineLocked();
        } else if (m_cancelAcks.erase(envelope.id) == 1) {
            acknowledgement = true;
        } else if (m_canceledTargets.erase(envelope.id) == 0) {
            failure = ServerError("bridge returned an unexpected or duplicate response id " + common::quoted(envelope.id));
        }
    }
    logNotices(notices);
    if (acknowledgement) {
        if (auto reason = validateCancelAcknowledgement(envelope))
            failure = ServerError::wrapping("invalid bridge cancellation acknowledgement " + envelope.id + ": ", *reason);
    }
    if (failure) {
        fail(*failure);
        // This caller left the pending map before the failure took it: it hears of the failure here.
        if (slot)
            slot->deliver({ std::nullopt, err() });
        return false;
    }
    if (slot)
        slot->deliver({ std::move(envelope), std::nullopt });
    return true;
}

void Client::fail(const ServerError& error)
{
    std::map<std::string, PendingRequest> waiting;
    {
        std::lock_guard lock(m_stateMu);
        if (m_closed)
            return;
        m_closed = true;
        m_closeErr = error;
        waiting.swap(m_pending);
        m_cancelAcks.clear();
        m_canceledTargets.clear();
    }
    m_socket.shutdown();
    for (auto& [id, request] : waiting)
        request.slot->deliver({ std::nullopt, error });
    m_donePromise.set_value();
}

void Client::sweepExpiredLocked(Clock::time_point now, Notices& notices)
{
    std::erase_if(m_cancelAcks, [&](const auto& entry) {
        if (entry.second > now)
            return false;
        notices.push_back(unacknowledgedNotice(entry.first));
        return true;
    });
    std::erase_if(m_canceledTargets, [&](const auto& entry) { return entry.second <= now; });
}

void Client::reserveCanceledTargetSlotLocked(Notices& notices)
{
    while (m_canceledTargets.size() >= maximumTombstones) {
        auto earliest = std::min_element(m_canceledTargets.begin(), m_canceledTargets.end(),
            [](const auto& left, const auto& right) { return left.second < right.second; });
        notices.push_back("dropped canceled request tombstone " + earliest->first + ": more than "
            + std::to_string(maximumTombstones) + " cancellations are unresolved");
        m_canceledTargets.erase(earliest);
    }
}

// Only pending responses and the frame in progress bound a read: an idle client never times out.
std::optional<ServerError> Client::updateReadDeadlineLocked()
{
    std::optional<Clock::time_point> deadline = m_frameDeadline;
    for (const auto& [id, request] : m_pending) {
        if (!deadline || request.deadline < *deadline)
            deadline = request.deadline;
    }
    try {
        m_socket.setReadDeadline(deadline);
        return std::nullopt;
    } catch (const ServerError& error) {
        return ServerError::wrapping("set private bridge response deadline: ", error);
    }
}

ServerError Client::classifyReadErrorLocked(const ServerError& error, bool inFrame) const
{
    if (!error.is(common::timedOut))
        return error;
    const PendingRequest* earliest = nullptr;
    const std::string* earliestId = nullptr;
    for (const auto& [id, request] : m_pending) {
        if (!earliest || request.deadline < earliest->deadline) {
            earliest = &request;
            earliestId = &id;
        }
    }
    if (m_frameDeadline && (!earliest || *m_frameDeadline <= earliest->deadline))
        return ServerError::wrapping("private bridge response frame did not complete before its deadline: ", error);
    if (!earliest)
        return error;
    if (inFrame)
        return ServerError::wrapping("bridge response " + *earliestId + " did not complete before its absolute deadline: ", error);
    return ServerError::wrapping("bridge response " + *earliestId + " did not start before its deadline: ", error);
}

ServerError Client::closeErrorLocked() const
{
    return m_closeErr.value_or(ServerError(bridgeClosed));
}

void Client::logNotices(const Notices& notices) const
{
    if (!m_diagnostics)
        return;
    for (const auto& notice : notices)
        m_diagnostics("kestrovane-mcp-server: " + notice + "\n");
}

}
