#include "app/ui/kit/Utilities/DisplayTickSource.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

FrameRateRange FrameRateRange::forScreenRefreshRate(double refreshRate)
{
    const double screen = std::isfinite(refreshRate) && refreshRate > 0 ? refreshRate : 60;
    const double fps = std::min(screen, 60.0);
    return { std::min(fps, 30.0), fps, fps };
}

}
