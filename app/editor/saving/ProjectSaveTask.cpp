#include "app/editor/saving/ProjectSaveTask.h"

#include <utility>

namespace kestrovane {

void ProjectSaveTask::whenEnded(std::function<void()> continuation)
{
    if (hasEnded()) {
        continuation();
        return;
    }
    m_continuations.push_back(std::move(continuation));
}

void ProjectSaveTask::end(bool result)
{
    if (hasEnded())
        return;
    m_result = result;
    auto continuations = std::move(m_continuations);
    m_continuations.clear();
    for (auto& continuation : continuations)
        continuation();
}

}
