#include "app/editor/saving/EditorSaving.h"

#include "app/editor/core/EditorCore.h"
#include "app/editor/core/ScopedFlag.h"
#include "platform/exec/MainExecutor.h"

namespace kestrovane {

void EditorSaving::markDirty()
{
    m_needsSave.set(true);
    ++m_dirtyGeneration; // unsigned: wraps
    m_host.noteUnsavedChange();
}

// Every assignment counts, also of an equal value: comparing would diff the whole project on each
// change, and a multi-step operation is still one or more edits either way.
void EditorSaving::noteTrackedChange()
{
    if (!m_suppressDirtyTracking)
        markDirty();
}

void EditorSaving::startDirtyTrackingOnNextTurn()
{
    m_core.mainExecutor().post([self = this, lifetime = m_core.lifetime()] {
        if (lifetime.lock())
            self->m_suppressDirtyTracking = false;
    });
}

void EditorSaving::withoutDirtyTracking(const std::function<void()>& change)
{
    ScopedFlag suppression(m_suppressDirtyTracking);
    change();
}

}
