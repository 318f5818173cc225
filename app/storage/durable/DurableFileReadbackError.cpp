#include "app/storage/durable/DurableFileReadbackError.h"

#include "platform/text/Localizer.h"

#include <string>

namespace kestrovane {

DurableFileReadbackError::DurableFileReadbackError(Phase phase)
    : Error("durableFileReadback",
          Localizer::shared().localizedString("The file\u2019s metadata kept changing while Kestrovane was checking it, so nothing was changed."),
          { { "phase", std::string(rawValue(phase)) } })
    , m_phase(phase)
{
}

}
