#include "app/editor/core/EditorPendingEditError.h"

#include "platform/text/Localizer.h"

namespace kestrovane {

EditorPendingEditError::EditorPendingEditError(Kind kind, std::string code, std::string message)
    : Error(std::move(code), std::move(message))
    , m_kind(kind)
{
}

EditorPendingEditError EditorPendingEditError::unfinishedEdit()
{
    return EditorPendingEditError(Kind::unfinishedEdit, "editor.unfinishedEdit", unfinishedEditMessage());
}

std::string EditorPendingEditError::unfinishedEditMessage()
{
    return Localizer::shared().localizedString("Finish the current edit, then try again.");
}

}
