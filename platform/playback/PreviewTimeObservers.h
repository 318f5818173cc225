#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kestrovane {

class MainExecutor;

// The time observers of a preview player. Periodic observers are told the player time every interval
// of player time while it plays, and once after each seek, start and stop; boundary observers once
// each time playback moves forward across one of their times, never when a seek jumps over it. Both
// are told on the main executor, and an observer removed before its turn is not told. The player
// reports what its time did; it and the observers are used from one thread.
class PreviewTimeObservers {
public:
    using Token = std::uint64_t;

    explicit PreviewTimeObservers(MainExecutor&);

    // A non-finite or non-positive interval is refused with token 0, which removes nothing.
    Token addPeriodic(double intervalSeconds, std::function<void(double time)>);
    Token addBoundary(std::vector<double> times, std::function<void()>);
    void remove(Token);

    // Playback moved on from `from` to `to` while playing. A step backwards (a loop's wrap) crosses
    // nothing; the player reports the jump that comes with it.
    void advanced(double from, double to);
    // A seek, start or stop left the time at `time`.
    void jumped(double time);

private:
    struct Observer;

    void tell(const std::shared_ptr<Observer>&, double time);

    MainExecutor& m_executor;
    std::vector<std::shared_ptr<Observer>> m_observers;
    Token m_lastToken = 0;
};

}
