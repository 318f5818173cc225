#include "mcp-tool/kit/KestrovanePrivateRPCFrameReader.h"

#include "mcp-tool/kit/KestrovanePrivateRPCChannel.h"

#include <pthread.h>
#include <utility>

namespace kestrovane::mcp {

namespace {

// Thread names hold 15 bytes: the label's unique end, after a short fixed start.
std::string threadNameFor(const std::string& label)
{
    constexpr std::size_t uniqueBytes = 8;
    const std::string unique = label.size() > 36 ? label.substr(label.size() - 36, uniqueBytes) : label.substr(0, uniqueBytes);
    return "kv-rpc-" + unique;
}

}

KestrovanePrivateRPCFrameReader::KestrovanePrivateRPCFrameReader(KestrovanePrivateRPCChannel& channel, const std::string& label)
    : m_channel(channel)
    , m_thread([this, name = threadNameFor(label)](std::stop_token stop) { serve(stop, name); })
{
}

std::optional<std::string> KestrovanePrivateRPCFrameReader::read()
{
    std::unique_lock lock(m_lock);
    m_requested = true;
    m_delivered = false;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_delivered; });
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
    return std::exchange(m_frame, std::nullopt);
}

void KestrovanePrivateRPCFrameReader::serve(std::stop_token stop, const std::string& threadName)
{
    ::pthread_setname_np(::pthread_self(), threadName.c_str());
    while (true) {
        {
            std::unique_lock lock(m_lock);
            if (!m_changed.wait(lock, stop, [this] { return m_requested; }))
                return;
            m_requested = false;
        }
        std::optional<std::string> frame;
        std::exception_ptr failure;
        try {
            frame = m_channel.readFrame();
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(m_lock);
            m_frame = std::move(frame);
            m_failure = failure;
            m_delivered = true;
        }
        m_changed.notify_all();
    }
}

}
