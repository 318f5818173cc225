#include "app/model/ExportSettings.h"

namespace kestrovane {

std::optional<ExportResolution> exportResolutionPersistedValue(std::string_view stored)
{
    struct Label {
        std::string_view text;
        ExportResolution resolution;
    };
    static constexpr Label labels[] = {
        { "1x", ExportResolution::half },
        { "original", ExportResolution::half },
        { "half", ExportResolution::half },
        { "0.5x", ExportResolution::half },
        { "2x", ExportResolution::one },
        { "retina", ExportResolution::one },
        { "one", ExportResolution::one },
        { "twoThirds", ExportResolution::twoThirds },
        { "0.67x", ExportResolution::twoThirds },
        { "two", ExportResolution::two },
    };
    for (const auto& label : labels) {
        if (label.text == stored)
            return label.resolution;
    }
    return std::nullopt;
}

}
