#pragma once

#include "app/model/export/ExportSettings.h"
#include "platform/geometry/Size.h"

#include <optional>

namespace kestrovane {

// How large the export sheet asks for its preview picture of a screenshot.
namespace ExportPreviewRequest {

// The picture's place in the panel, in points.
inline constexpr Size previewPointSize { 492, 168 };

// The screen's scale limited to 1...3; 2 without a screen (or with a scale that is no number).
double previewScale(std::optional<double> screenScale);
// The largest picture asked for: the place in the panel at that scale.
Size maximumPixelSize(std::optional<double> screenScale);

// Width ÷ height of the preview: a fixed preset's own ratio; for the automatic one, the picture's
// ratio once there is a picture, else the source's, else 16:9.
double previewAspect(std::optional<Size> pictureSize, ExportPreset, std::optional<Size> sourcePixelSize);
// The preview's box in the panel: the place's height, and the width of the aspect up to the place's.
Size previewBoxSize(double aspect);

}

}
