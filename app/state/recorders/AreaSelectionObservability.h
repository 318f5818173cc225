#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kestrovane {

// Counts the requests for an area selection by where they came from, and logs each one.
class AreaSelectionObservability {
public:
    enum class EntrySource { menu, hotkey, ui };

    static std::string_view name(EntrySource);

    // Logs "request.received source=<name>" in the category "AreaSelection".
    void recordRequest(EntrySource);
    std::size_t requestCount(EntrySource source) const { return m_counts[static_cast<std::size_t>(source)]; }

private:
    std::array<std::size_t, 3> m_counts {};
};

}
