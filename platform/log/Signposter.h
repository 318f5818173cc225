#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kestrovane {

// One end of a signpost interval as a trace sees it: the interval's name and exclusive identifier, and
// the monotonic time of the event.
struct SignpostEvent {
    enum class Phase { begin, end };

    Phase phase = Phase::begin;
    std::string_view subsystem;
    std::string_view category;
    std::string_view name;
    std::uint64_t id = 0;
    std::int64_t monotonicNanoseconds = 0;
};

// Marks intervals of work for timing them from outside, the stand-in for the platform's signposts.
// Intervals cost next to nothing while nobody listens; with KESTROVANE_SIGNPOSTS set (not "0"), the end
// of every interval is logged at debug level in the signposter's category with its name, identifier
// and length; a ScopedSignpostCapture sees both ends of every interval instead.
class Signposter {
public:
    explicit Signposter(std::string category);
    Signposter(const Signposter&) = delete;
    Signposter& operator=(const Signposter&) = delete;

    const std::string& category() const { return m_category; }

    // An identifier no other interval of the process has.
    std::uint64_t makeExclusiveID();

    // One interval, ended by end() or, at the latest, when it goes out of scope (also on a throw).
    class Interval {
    public:
        Interval(Interval&&) noexcept;
        Interval& operator=(Interval&&) = delete;
        Interval(const Interval&) = delete;
        ~Interval();

        std::uint64_t id() const { return m_id; }
        // Ends the interval; a later call only logs, at error level, that it had already ended.
        void end();

    private:
        friend class Signposter;
        Interval(const Signposter&, std::string_view name, std::uint64_t id);

        const Signposter* m_signposter;
        std::string_view m_name;
        std::uint64_t m_id;
        std::int64_t m_beginNanoseconds;
        bool m_open = true;
    };

    // Begins an interval with a fresh exclusive identifier. `name` must outlive it (a literal does).
    [[nodiscard]] Interval beginInterval(std::string_view name);

private:
    void emit(SignpostEvent::Phase, std::string_view name, std::uint64_t id, std::int64_t beginNanoseconds) const;

    std::string m_category;
};

// The application's one performance signposter: subsystem "com.kestrovane", category "Performance";
// made on first use and never released.
struct PerformanceSignposts {
    static Signposter& signposter();
};

using SignpostSink = std::function<void(const SignpostEvent&)>;

// Routes every signpost event to a sink of the caller's for its lifetime (nested captures restore the
// previous one). For tests.
class ScopedSignpostCapture {
public:
    explicit ScopedSignpostCapture(SignpostSink);
    ~ScopedSignpostCapture();
    ScopedSignpostCapture(const ScopedSignpostCapture&) = delete;
    ScopedSignpostCapture& operator=(const ScopedSignpostCapture&) = delete;

private:
    SignpostSink m_previous;
};

}
