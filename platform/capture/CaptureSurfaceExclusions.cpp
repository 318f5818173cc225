#include "platform/capture/CaptureSurfaceExclusions.h"

#include <algorithm>

namespace kestrovane {

CaptureSurfaceExclusions& CaptureSurfaceExclusions::shared()
{
    // Never destroyed: capture threads may still read it while the process exits.
    static auto* instance = new CaptureSurfaceExclusions;
    return *instance;
}

void CaptureSurfaceExclusions::publish(Windows windows)
{
    auto published = std::make_shared<const Windows>(std::move(windows));
    const std::lock_guard lock(m_mutex);
    m_windows = std::move(published);
    ++m_version;
}

std::shared_ptr<const CaptureSurfaceExclusions::Windows> CaptureSurfaceExclusions::current() const
{
    const std::lock_guard lock(m_mutex);
    return m_windows;
}

std::uint64_t CaptureSurfaceExclusions::version() const
{
    const std::lock_guard lock(m_mutex);
    return m_version;
}

CaptureSurfaceExclusions::Windows CaptureSurfaceExclusions::joined(const Windows& filterWindows) const
{
    Windows windows = filterWindows;
    for (const auto window : *current()) {
        if (std::find(windows.begin(), windows.end(), window) == windows.end())
            windows.push_back(window);
    }
    return windows;
}

}
