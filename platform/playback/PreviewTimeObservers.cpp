#include "platform/playback/PreviewTimeObservers.h"

#include "platform/exec/MainExecutor.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

struct PreviewTimeObservers::Observer {
    Token token = 0;
    // Periodic: above 0, with the next player time at which it is told.
    double interval = 0;
    double next = 0;
    std::function<void(double)> periodic;
    // Boundary: sorted.
    std::vector<double> times;
    std::function<void()> boundary;
    // Cleared on removal, so that a turn already posted does nothing.
    bool removed = false;
};

PreviewTimeObservers::PreviewTimeObservers(MainExecutor& executor)
    : m_executor(executor)
{
}

PreviewTimeObservers::Token PreviewTimeObservers::addPeriodic(double intervalSeconds, std::function<void(double)> callback)
{
    if (!std::isfinite(intervalSeconds) || !(intervalSeconds > 0) || !callback)
        return 0;
    auto observer = std::make_shared<Observer>();
    observer->token = ++m_lastToken;
    observer->interval = intervalSeconds;
    observer->periodic = std::move(callback);
    m_observers.push_back(observer);
    return observer->token;
}

PreviewTimeObservers::Token PreviewTimeObservers::addBoundary(std::vector<double> times, std::function<void()> callback)
{
    std::erase_if(times, [](double time) { return !std::isfinite(time); });
    if (times.empty() || !callback)
        return 0;
    std::sort(times.begin(), times.end());
    auto observer = std::make_shared<Observer>();
    observer->token = ++m_lastToken;
    observer->times = std::move(times);
    observer->boundary = std::move(callback);
    m_observers.push_back(observer);
    return observer->token;
}

void PreviewTimeObservers::remove(Token token)
{
    std::erase_if(m_observers, [token](const std::shared_ptr<Observer>& observer) {
        if (observer->token != token)
            return false;
        observer->removed = true;
        return true;
    });
}

void PreviewTimeObservers::tell(const std::shared_ptr<Observer>& observer, double time)
{
    m_executor.post([observer, time] {
        if (observer->removed)
            return;
        if (observer->periodic)
            observer->periodic(time);
        else
            observer->boundary();
    });
}

void PreviewTimeObservers::advanced(double from, double to)
{
    if (!std::isfinite(from) || !std::isfinite(to) || !(to > from))
        return;
    for (const auto& observer : m_observers) {
        if (observer->periodic) {
            if (to < observer->next)
                continue;
            // Once, however many intervals a late report spans; the next turn stays on the grid.
            tell(observer, to);
            observer->next += observer->interval * (std::floor((to - observer->next) / observer->interval) + 1);
            continue;
        }
        // Each of its times in (from, to], in order.
        auto crossed = std::upper_bound(observer->times.begin(), observer->times.end(), from);
        for (; crossed != observer->times.end() && *crossed <= to; ++crossed)
            tell(observer, *crossed);
    }
}

void PreviewTimeObservers::jumped(double time)
{
    if (!std::isfinite(time))
        return;
    for (const auto& observer : m_observers) {
        if (!observer->periodic)
            continue;
        tell(observer, time);
        observer->next = time + observer->interval;
    }
}

}
