#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace kestrovane {

// The application's own windows that every capture of the screen leaves out while a capture
// suppression holds them, as one immutable list: the main thread replaces it, capture threads read
// whichever list is current. A version that grows with each change lets a running capture notice one
// without comparing lists.
class CaptureSurfaceExclusions {
public:
    using Windows = std::vector<std::uint64_t>;

    static CaptureSurfaceExclusions& shared();

    void publish(Windows);
    // Never null.
    std::shared_ptr<const Windows> current() const;
    std::uint64_t version() const;
    // The windows a display capture leaves out: its own and the published ones, each once.
    Windows joined(const Windows& filterWindows) const;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const Windows> m_windows = std::make_shared<const Windows>();
    std::uint64_t m_version = 0;
};

}
