#include "platform/log/Signposter.h"

#include "platform/log/Log.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace kestrovane {

namespace {

std::atomic<std::uint64_t> nextSignpostID { 1 };

std::mutex& signpostSinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

SignpostSink& installedSignpostSink()
{
    static SignpostSink sink;
    return sink;
}

// Whether a capture is installed, read without the lock on every interval.
std::atomic<bool> capturing { false };

bool loggingWanted()
{
    static const bool wanted = [] {
        const char* value = std::getenv("KESTROVANE_SIGNPOSTS");
        return value && *value && std::string_view(value) != "0";
    }();
    return wanted;
}

bool anyoneListening()
{
    return capturing.load(std::memory_order_acquire) || loggingWanted();
}

std::int64_t monotonicNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}

Signposter::Signposter(std::string category)
    : m_category(std::move(category))
{
}

std::uint64_t Signposter::makeExclusiveID()
{
    return nextSignpostID.fetch_add(1, std::memory_order_relaxed);
}

Signposter::Interval Signposter::beginInterval(std::string_view name)
{
    return Interval(*this, name, makeExclusiveID());
}

Signposter::Interval::Interval(const Signposter& signposter, std::string_view name, std::uint64_t id)
    : m_signposter(&signposter)
    , m_name(name)
    , m_id(id)
    , m_beginNanoseconds(anyoneListening() ? monotonicNow() : 0)
{
    m_signposter->emit(SignpostEvent::Phase::begin, m_name, m_id, m_beginNanoseconds);
}

Signposter::Interval::Interval(Interval&& other) noexcept
    : m_signposter(other.m_signposter)
    , m_name(other.m_name)
    , m_id(other.m_id)
    , m_beginNanoseconds(other.m_beginNanoseconds)
    , m_open(std::exchange(other.m_open, false))
{
    other.m_signposter = nullptr;
}

Signposter::Interval::~Interval()
{
    if (m_open)
        end();
}

void Signposter::Interval::end()
{
    if (!std::exchange(m_open, false)) {
        // An interval moved from has no signposter to speak for it.
        if (m_signposter)
            Log(m_signposter->category()).error("[Error] Interval already ended", { publicField("name", m_name), publicField("id", m_id) });
        return;
    }
    m_signposter->emit(SignpostEvent::Phase::end, m_name, m_id, m_beginNanoseconds);
}

void Signposter::emit(SignpostEvent::Phase phase, std::string_view name, std::uint64_t id, std::int64_t beginNanoseconds) const
{
    if (!anyoneListening())
        return;
    const SignpostEvent event { phase, Log::defaultSubsystem, m_category, name, id, monotonicNow() };
    {
        std::lock_guard lock(signpostSinkMutex());
        if (installedSignpostSink()) {
            installedSignpostSink()(event);
            return;
        }
    }
    if (phase == SignpostEvent::Phase::end && loggingWanted()) {
        const std::int64_t elapsed = beginNanoseconds ? event.monotonicNanoseconds - beginNanoseconds : 0;
        Log(m_category).debug("Signpost interval ended",
            { publicField("name", name), publicField("id", id), publicField("nanoseconds", elapsed) });
    }
}

Signposter& PerformanceSignposts::signposter()
{
    static auto* signposter = new Signposter("Performance");
    return *signposter;
}

ScopedSignpostCapture::ScopedSignpostCapture(SignpostSink sink)
{
    std::lock_guard lock(signpostSinkMutex());
    m_previous = std::exchange(installedSignpostSink(), std::move(sink));
    capturing.store(static_cast<bool>(installedSignpostSink()), std::memory_order_release);
}

ScopedSignpostCapture::~ScopedSignpostCapture()
{
    std::lock_guard lock(signpostSinkMutex());
    installedSignpostSink() = std::move(m_previous);
    capturing.store(static_cast<bool>(installedSignpostSink()), std::memory_order_release);
}

}
