#pragma once

#include <mutex>

namespace kestrovane {

// The text-recognition health record: whether recognition is suspended after repeated service failures.
// One record serves the whole application; the editors, the preview and the settings read it from any
// thread, so every read and write holds its lock.
class OCRHealthStore {
public:
    bool suspended() const;
    void setSuspended(bool);

private:
    mutable std::mutex m_lock;
    bool m_suspended = false;
};

}
