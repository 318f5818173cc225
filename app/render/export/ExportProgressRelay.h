#pragma once

#include <functional>
#include <mutex>

namespace kestrovane {

// The high-water mark of one export run's progress: what it forwards never goes backwards.
class ExportProgressRelay {
public:
    // Clamps the value to 0...1 and calls `forward` with it, after unlocking, only when it is above
    // every value forwarded before (a value that is not a number is dropped).
    void relay(double progress, const std::function<void(double)>& forward);

private:
    std::mutex m_lock;
    double m_lastProgress = 0;
};

}
