#pragma once

#include "platform/fs/Url.h"
#include "platform/uuid/Uuid.h"

namespace kestrovane {

// What a window-corner measurement was started for: the project and video it measures, and the radius
// stored when it started, which the measurement must agree with to replace it.
struct WindowCornerAnalysisRequest {
    Uuid projectID;
    Url sourceVideoURL;
    double pixelScale = 0;
    double fallbackRadius = 0;
};

}
