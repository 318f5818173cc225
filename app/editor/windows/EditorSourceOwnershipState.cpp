#include "app/editor/windows/EditorSourceOwnershipState.h"

#include "platform/fs/PathResolution.h"

namespace kestrovane {

std::optional<Url> EditorSourceOwnershipState::clearTemporarySourceLease(const Url& matching)
{
    const Url canonical = symlinkResolvedFileUrl(matching);
    if (!temporarySourceLeaseURL || *temporarySourceLeaseURL != canonical)
        return std::nullopt;
    temporarySourceLeaseURL.reset();
    return canonical;
}

}
