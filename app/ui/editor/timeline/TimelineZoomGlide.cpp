#include "app/ui/editor/timeline/TimelineZoomGlide.h"

#include "app/ui/editor/timeline/TimelineBindings.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestrovane {

TimelineZoomGlide::TimelineZoomGlide(TimelineBindings& bindings, TimelineConfiguration configuration, ReducesMotion reducesMotion)
    : m_bindings(bindings)
    , m_configuration(configuration)
{
    setReducesMotion(std::move(reducesMotion));
    // Someone else moved the timeline: their value stands, the glide ends where it is.
    const auto otherWriter = [this](double) {
        if (!m_isWriting)
            stop();
    };
    m_connections.push_back(m_bindings.zoomScaleChanged().connect(otherWriter));
    m_connections.push_back(m_bindings.contentOffsetXChanged().connect(otherWriter));
}

TimelineZoomGlide::~TimelineZoomGlide() = default;

void TimelineZoomGlide::setReducesMotion(ReducesMotion reducesMotion)
{
    m_reducesMotion = reducesMotion ? std::move(reducesMotion) : ReducesMotion([] { return MotionPreferences::shared().reduceMotion(); });
}

TimelineZoomState TimelineZoomGlide::target() const
{
    return isGliding() ? m_target : TimelineZoomState { m_bindings.zoomScale(), m_bindings.contentOffsetX() };
}

void TimelineZoomGlide::apply(TimelineZoomState state)
{
    m_isWriting = true;
    m_bindings.setZoomScale(state.zoomScale);
    m_bindings.setContentOffsetX(state.contentOffsetX);
    m_isWriting = false;
}

bool TimelineZoomGlide::isGliding() const { return m_animator && m_animator->isRunning(); }

void TimelineZoomGlide::stop() { m_animator.reset(); }

void TimelineZoomGlide::write(TimelineZoomState state)
{
    stop();
    apply(state);
}

// The zoom is written only to land a glide in flight: a bound zoom is otherwise left as it is.
void TimelineZoomGlide::writeOffset(double offset)
{
    if (isGliding())
        write({ m_target.zoomScale, offset });
    else
        m_bindings.setContentOffsetX(offset);
}

void TimelineZoomGlide::glide(TimelineZoomState to)
{
    const auto animation = dsMovementAnimation(DS::Glass::Motion::glide, m_reducesMotion());
    if (!animation) {
        write(to);
        return;
    }
    // From what the timeline shows now, which is on the way when a glide is replaced mid-flight.
    const double offset = m_bindings.contentOffsetX();
    m_from = { TimelineZoomMath::currentZoom(m_bindings.zoomScale(), m_configuration), std::isfinite(offset) ? std::max(offset, 0.0) : 0 };
    m_target = to;
    m_animator = std::make_unique<DSMovementAnimator>(0.0, [this](double progress) {
        apply({ m_from.zoomScale + (m_target.zoomScale - m_from.zoomScale) * progress,
            m_from.contentOffsetX + (m_target.contentOffsetX - m_from.contentOffsetX) * progress });
    }, nullptr);
    m_animator->animateTo(1.0, animation);
}

}
