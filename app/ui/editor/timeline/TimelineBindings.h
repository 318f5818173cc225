#pragma once

#include "platform/signal/Signal.h"

namespace kestrovane {

// The timeline's zoom factor and content offset, owned by the editor layout and shared by the timeline,
// its viewport input and the playback bar's zoom strip: whoever changes one, all follow. The values are
// kept as written; readers clamp them for their own layout. Each setter announces a real change once.
// Main thread only.
class TimelineBindings {
public:
    double zoomScale() const { return m_zoomScale; }
    double contentOffsetX() const { return m_contentOffsetX; }
    void setZoomScale(double);
    void setContentOffsetX(double);

    const Signal<double>& zoomScaleChanged() const { return m_zoomScaleChanged; }
    const Signal<double>& contentOffsetXChanged() const { return m_contentOffsetXChanged; }

private:
    double m_zoomScale = 1;
    double m_contentOffsetX = 0;
    Signal<double> m_zoomScaleChanged;
    Signal<double> m_contentOffsetXChanged;
};

}
