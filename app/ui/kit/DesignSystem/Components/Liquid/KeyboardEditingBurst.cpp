#include "app/ui/kit/DesignSystem/Components/Liquid/KeyboardEditingBurst.h"

namespace kestrovane {

KeyboardEditingBurst::KeyboardEditingBurst(MainExecutor& executor, std::function<void(bool)> editingChanged)
    : m_executor(executor)
    , m_editingChanged(std::move(editingChanged))
{
}

KeyboardEditingBurst::~KeyboardEditingBurst()
{
    cancelEnd();
}

void KeyboardEditingBurst::cancelEnd()
{
    if (m_endTask)
        m_endTask->cancel();
    m_endTask.reset();
}

void KeyboardEditingBurst::beginIfNeeded()
{
    cancelEnd();
    if (m_open)
        return;
    m_open = true;
    if (m_editingChanged)
        m_editingChanged(true);
}

void KeyboardEditingBurst::scheduleEnd()
{
    cancelEnd();
    m_endTask = m_executor.postAfter(endDelay, [this] { finish(); });
}

void KeyboardEditingBurst::finish()
{
    cancelEnd();
    if (!m_open)
        return;
    m_open = false;
    if (m_editingChanged)
        m_editingChanged(false);
}

}
