#include "app/ui/editor/timeline/TimelineBindings.h"

#include <cmath>

namespace kestrovane {

namespace {

// NaN never equals itself; writing NaN over NaN is no change.
bool isSameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}

void TimelineBindings::setZoomScale(double value)
{
    if (isSameValue(value, m_zoomScale))
        return;
    m_zoomScale = value;
    m_zoomScaleChanged.emit(value);
}

void TimelineBindings::setContentOffsetX(double value)
{
    if (isSameValue(value, m_contentOffsetX))
        return;
    m_contentOffsetX = value;
    m_contentOffsetXChanged.emit(value);
}

}
