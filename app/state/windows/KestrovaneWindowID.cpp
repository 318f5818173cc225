#include "app/state/windows/KestrovaneWindowID.h"

#include "platform/uuid/Uuid.h"

namespace kestrovane::KestrovaneWindowID {

std::string editor(const Uuid& sessionID)
{
    return std::string(editorPrefix) + sessionID.string();
}

bool isEditor(std::string_view identifier)
{
    return identifier.starts_with(editorPrefix);
}

}
