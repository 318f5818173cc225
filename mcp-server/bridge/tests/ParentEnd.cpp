#include "mcp-server/bridge/tests/ParentEnd.h"

#include "mcp-server/framing/Frame.h"

#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <thread>

namespace kestrovane::mcpserver::test {

using namespace std::chrono_literals;

bridge::NoticeSink NoticeRecorder::sink()
{
    return [this](std::string_view line) {
        {
            std::lock_guard lock(m_mutex);
            m_lines.emplace_back(line);
        }
        m_changed.notify_all();
    };
}

std::vector<std::string> NoticeRecorder::waitForLines(std::size_t count)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, 5s, [&] { return m_lines.size() >= count; });
    return m_lines;
}

std::vector<std::string> NoticeRecorder::lines()
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

ParentEnd::ParentEnd(FileDescriptor socket)
    : m_stream(std::move(socket))
{
}

bool ParentEnd::waitReadable(int milliseconds)
{
    pollfd entry { m_stream.descriptor(), POLLIN, 0 };
    return ::poll(&entry, 1, milliseconds) == 1;
}

std::string ParentEnd::readRequest()
{
    if (!waitReadable(5000)) {
        ADD_FAILURE() << "no request arrived";
        return {};
    }
    return framing::read(m_stream, bridge::maximumRequestLength);
}

void ParentEnd::answer(std::string_view json)
{
    framing::write(m_stream, json, bridge::maximumResponseLength);
}

void ParentEnd::sendRaw(std::string_view bytes)
{
    m_stream.writeRaw(bytes);
}

bool ParentEnd::receivedNothing()
{
    return !waitReadable(50) && m_stream.unreadBytes() == 0;
}

bool ParentEnd::seesEndOfStream()
{
    char byte;
    return waitReadable(5000) && m_stream.read(std::span<char>(&byte, 1)) == 0;
}

bool ParentEnd::clientReadEverything()
{
    const auto giveUp = std::chrono::steady_clock::now() + 5s;
    for (;;) {
        // What this end sent and the other end has not read yet.
        int unread = 0;
        if (::ioctl(m_stream.descriptor(), SIOCOUTQ, &unread) != 0)
            return false;
        if (unread == 0)
            return true;
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(1ms);
    }
}

Bridge startBridge(bridge::ClientTimeouts timeouts)
{
    auto [near, far] = streamSocketPair();
    auto notices = std::make_shared<NoticeRecorder>();
    auto parent = std::make_unique<ParentEnd>(std::move(far));
    auto client = bridge::newClientWithDiagnostics(std::move(near), timeouts, notices->sink());
    return { notices, std::move(parent), std::move(client) };
}

std::future<std::string> callAsync(bridge::Client& client, common::CallContext context, std::string arguments)
{
    return std::async(std::launch::async,
        [&client, context, arguments] { return client.call(context, "kestrovane_tool", arguments); });
}

std::string failureText(std::future<std::string>& call)
{
    if (call.wait_for(5s) != std::future_status::ready) {
        ADD_FAILURE() << "the call is still waiting";
        return {};
    }
    try {
        call.get();
        ADD_FAILURE() << "the call succeeded";
        return {};
    } catch (const common::ServerError& error) {
        return error.text();
    }
}

}
