#include "app/model/ExportSettings.h"

namespace kestrovane {

std::optional<ExportResolution> exportResolutionPersistedValue(std::string_view stored)
{
    static constexpr RawValueCase<ExportResolution> labels[] = {
        { ExportResolution::half, "1x" },
        { ExportResolution::half, "original" },
        { ExportResolution::half, "half" },
        { ExportResolution::half, "0.5x" },
        { ExportResolution::one, "2x" },
        { ExportResolution::one, "retina" },
        { ExportResolution::one, "one" },
        { ExportResolution::twoThirds, "twoThirds" },
        { ExportResolution::twoThirds, "0.67x" },
        { ExportResolution::two, "two" },
    };
    return findRawValue(labels, stored);
}

}
