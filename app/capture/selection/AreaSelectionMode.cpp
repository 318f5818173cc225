#include "app/capture/selection/AreaSelectionMode.h"

#include "platform/text/Localizer.h"

namespace kestrovane {

std::string localizedActionTitle(AreaSelectionMode mode)
{
    return Localizer::shared().localizedString(mode == AreaSelectionMode::screenshot ? "Capture" : "Record");
}

}
