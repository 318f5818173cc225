#pragma once

#include <utility>

namespace kestrovane {

// Sets a flag for one scope and puts the old value back on every exit, also when the scope throws.
class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag)
        : m_flag(flag)
        , m_previous(std::exchange(flag, true))
    {
    }
    ~ScopedFlag() { m_flag = m_previous; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& m_flag;
    bool m_previous;
};

}
