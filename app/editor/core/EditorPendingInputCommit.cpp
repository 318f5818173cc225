#include "app/editor/core/EditorPendingInputCommit.h"

namespace kestrovane {

void EditorPendingInputCommit::setPending(bool pending, const Uuid& owner)
{
    if (pending)
        m_draftOwners.insert(owner);
    else
        m_draftOwners.erase(owner);
    const bool hasPending = !m_draftOwners.empty();
    if (hasPending != m_hasPendingEdits.get())
        m_hasPendingEdits.set(hasPending);
}

}
