#pragma once

#include <functional>
#include <optional>
#include <vector>

namespace kestrovane {

// One accepted save of an editor's serial save chain, as its successor sees it: whether it has ended
// and with what result. Confined to the main thread.
class ProjectSaveTask {
public:
    bool hasEnded() const { return m_result.has_value(); }
    std::optional<bool> result() const { return m_result; }

    // Runs the continuation once the task has ended; at once when it already has.
    void whenEnded(std::function<void()> continuation);
    // Ends the task once; later calls are ignored.
    void end(bool result);

private:
    std::optional<bool> m_result;
    std::vector<std::function<void()>> m_continuations;
};

}
