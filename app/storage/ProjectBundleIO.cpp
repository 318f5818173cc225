#include "app/storage/ProjectBundleIO.h"

#include "app/model/ProjectBundleError.h"

namespace kestrovane::ProjectBundleIO {

std::string saveOutcomeUnknownDescription(const Url& destination, const std::optional<Url>& recovery)
{
    return ProjectBundleError::saveOutcomeUnknownText(destination, recovery);
}

}
