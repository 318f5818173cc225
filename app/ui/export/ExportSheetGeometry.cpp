#include "app/ui/export/ExportSheetGeometry.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

double usableHeight(double height)
{
    return std::isfinite(height) && height > 0 ? height : 0;
}

}

double ExportSheetGeometry::panelTopInset(double availableHeight, double anchorPanelHeight)
{
    const double height = usableHeight(availableHeight);
    const double reference = std::isfinite(anchorPanelHeight) && anchorPanelHeight > 0 ? anchorPanelHeight : referencePanelHeight;
    const double room = std::max(height - minimumGap - bottomMargin, minimumRoom);
    return std::max((height - std::min(room, reference)) * gapShare, minimumGap);
}

double ExportSheetGeometry::panelMaxHeight(double availableHeight, double topInset)
{
    return std::max(usableHeight(availableHeight) - topInset - bottomMargin, minimumMaxHeight);
}

std::optional<double> ExportSheetGeometry::resolvedPanelHeight(double maxHeight, double measuredPanelHeight)
{
    if (!std::isfinite(measuredPanelHeight) || measuredPanelHeight <= 0)
        return std::nullopt;
    return std::min(maxHeight, measuredPanelHeight);
}

void ExportPanelMeasurement::note(double height)
{
    if (!std::isfinite(height))
        return;
    measuredPanelHeight = height;
    if (anchorPanelHeight == 0 && height > 0)
        anchorPanelHeight = height;
}

}
