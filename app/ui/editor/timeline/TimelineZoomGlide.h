#pragma once

#include "app/ui/editor/timeline/TimelineZoomMath.h"
#include "platform/signal/Connection.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrovane {

class DSMovementAnimator;
class TimelineBindings;

// Writes the timeline's zoom and offset to the bindings, at once or along the glide (at once under
// reduced motion). While a glide is in flight the bindings hold the values on the way and target()
// the values it lands on, which is what the next zoom command starts from. A new write, or a change of
// the bindings made by anyone else, replaces the glide in flight. Main thread only.
class TimelineZoomGlide {
public:
    using ReducesMotion = std::function<bool()>;

    // Without a source of its own the glide follows the application's reduced-motion setting. The
    // zoom limits say what a bound zoom shows as, where a glide sets out from.
    TimelineZoomGlide(TimelineBindings&, TimelineConfiguration, ReducesMotion = {});
    ~TimelineZoomGlide();

    void setReducesMotion(ReducesMotion);
    bool isGliding() const;
    TimelineZoomState target() const;

    void write(TimelineZoomState);
    // The offset at once; the zoom lands where a glide in flight was taking it.
    void writeOffset(double);
    void glide(TimelineZoomState);

private:
    void apply(TimelineZoomState);
    void stop();

    TimelineBindings& m_bindings;
    TimelineConfiguration m_configuration;
    ReducesMotion m_reducesMotion;
    std::unique_ptr<DSMovementAnimator> m_animator;
    TimelineZoomState m_from;
    TimelineZoomState m_target;
    bool m_isWriting = false;
    std::vector<Connection> m_connections;
};

}
