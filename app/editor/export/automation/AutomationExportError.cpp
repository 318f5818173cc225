#include "app/editor/export/automation/AutomationExportError.h"

#include <utility>

namespace kestrovane {

AutomationExportError::AutomationExportError(Kind kind, std::string code, std::string message)
    : Error(std::move(code), std::move(message))
    , m_kind(kind)
{
}

AutomationExportError AutomationExportError::wrongMediaKind(std::string message)
{
    return { Kind::wrongMediaKind, "wrongMediaKind", std::move(message) };
}

AutomationExportError AutomationExportError::exportLimitExceeded(std::string message)
{
    return { Kind::exportLimitExceeded, "exportLimitExceeded", std::move(message) };
}

AutomationExportError AutomationExportError::alreadyExporting()
{
    return { Kind::alreadyExporting, "alreadyExporting", "an export is already in progress" };
}

AutomationExportError AutomationExportError::imageNotLoaded()
{
    return { Kind::imageNotLoaded, "imageNotLoaded", "the screenshot's image is not loaded yet" };
}

}
