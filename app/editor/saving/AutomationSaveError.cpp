#include "app/editor/saving/AutomationSaveError.h"

#include "platform/text/Localizer.h"

namespace kestrovane {

AutomationSaveError::AutomationSaveError(Kind kind, std::string code, std::string message)
    : Error(std::move(code), std::move(message))
    , m_kind(kind)
{
}

AutomationSaveError AutomationSaveError::saveNotCompleted()
{
    return { Kind::saveNotCompleted, "saveNotCompleted", Localizer::shared().localizedString("The project couldn’t be saved.") };
}

}
