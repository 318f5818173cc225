#include "mcp-tool/kit/KestrovanePrivateRPCFrameReader.h"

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

KestrovanePrivateRPCFrameReader::KestrovanePrivateRPCFrameReader(const std::string& label)
    : m_thread([this, name = threadNameFor(label)](std::stop_token stop) { work(stop, name); })
{
}

void KestrovanePrivateRPCFrameReader::run(const std::function<void()>& job)
{
    std::unique_lock lock(m_lock);
    m_job = &job;
    m_done = false;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_done; });
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
}

void KestrovanePrivateRPCFrameReader::work(std::stop_token stop, const std::string& threadName)
{
    ::pthread_setname_np(::pthread_self(), threadName.c_str());
    while (true) {
        const std::function<void()>* job = nullptr;
        {
            std::unique_lock lock(m_lock);
            if (!m_changed.wait(lock, stop, [this] { return m_job != nullptr; }))
                return;
            job = std::exchange(m_job, nullptr);
        }
        std::exception_ptr failure;
        try {
            (*job)();
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(m_lock);
            m_failure = failure;
            m_done = true;
        }
        m_changed.notify_all();
    }
}

}
