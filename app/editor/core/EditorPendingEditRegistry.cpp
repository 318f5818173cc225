#include "app/editor/core/EditorPendingEditRegistry.h"

namespace kestrovane {

namespace {

std::size_t indexOf(EditorPendingEditRegistry::Kind kind)
{
    return static_cast<std::size_t>(kind);
}

}

void EditorPendingEditRegistry::registerKind(Kind kind, Entry entry)
{
    m_entries[indexOf(kind)] = std::move(entry);
}

bool EditorPendingEditRegistry::hasPending(Kind kind) const
{
    const auto& entry = m_entries[indexOf(kind)];
    return entry && entry->hasPending && entry->hasPending();
}

bool EditorPendingEditRegistry::commitAll(Reason reason)
{
    if (m_isCommitting) {
        m_lastFailure = Reentrant {};
        return false;
    }
    m_lastFailure.reset();
    m_isCommitting = true;
    // Cleared on every way out, also when an entry throws.
    struct CommittingScope {
        bool& flag;
        ~CommittingScope() { flag = false; }
    } scope { m_isCommitting };

    // Every kind is asked before any commits, so a blocked run leaves all edits as they are.
    for (std::size_t index = 0; index < kindCount; ++index) {
        const auto& entry = m_entries[index];
        if (entry && entry->blocks && entry->blocks(reason)) {
            m_lastFailure = Blocked { static_cast<Kind>(index) };
            return false;
        }
    }
    for (std::size_t index = 0; index < kindCount; ++index) {
        const auto& entry = m_entries[index];
        if (entry && entry->commit && !entry->commit(reason)) {
            m_lastFailure = Refused { static_cast<Kind>(index) };
            return false;
        }
    }
    return true;
}

}
