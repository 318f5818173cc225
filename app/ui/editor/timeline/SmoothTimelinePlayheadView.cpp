#include "app/ui/editor/timeline/SmoothTimelinePlayheadView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/model/timeline/TimeMapping.h"
#include "app/ui/editor/timeline/PlayheadCoreView.h"
#include "app/ui/editor/timeline/TimelinePlayheadAutoScroll.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessibilityHidden.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "app/ui/kit/Utilities/FrameTicker.h"
#include "platform/exec/Clock.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

double atLeast(double value, double lowest)
{
    return std::isfinite(value) ? std::max(value, lowest) : lowest;
}

}

SmoothTimelinePlayheadView::Environment SmoothTimelinePlayheadView::Environment::live(const Clock& clock)
{
    return {
        .clock = &clock,
        .makeDisplayLink = [&clock](FrameRateRange range, DisplayTickSource::Tick tick) -> std::unique_ptr<DisplayTickSource> {
            return std::make_unique<FrameTicker>(clock, range, std::move(tick));
        },
        .screenRefreshRate = [](const QWidget& widget) {
            const QScreen* screen = widget.screen() ? widget.screen() : QGuiApplication::primaryScreen();
            return screen ? screen->refreshRate() : 0.0;
        },
        .reducesMotion = [] { return MotionPreferences::shared().reduceMotion(); },
    };
}

SmoothTimelinePlayheadView::SmoothTimelinePlayheadView(Environment environment, QWidget* parent)
    : QWidget(parent)
    , m_environment(std::move(environment))
{
    setObjectName("timeline_playhead");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    // The drawing says nothing of its own: the timeline reports the time.
    hideFromAccessibility(*this);
    setFocusPolicy(Qt::NoFocus);
    m_watchedParent = parent;
    if (parent)
        parent->installEventFilter(this);
    setFixedWidth(static_cast<int>(PlayheadCoreView::width));
    m_hoverAmount = new DSMovementAnimator(0, [this](double) { updateHostedPlayhead(); }, this);
}

SmoothTimelinePlayheadView::~SmoothTimelinePlayheadView()
{
    if (m_watchedParent)
        m_watchedParent->removeEventFilter(this);
    m_displayLink.reset();
}

double SmoothTimelinePlayheadView::now() const
{
    return m_environment.clock->continuousNow();
}

// The strip is hidden whenever the playhead is out of sight, so its window is its parent's.
bool SmoothTimelinePlayheadView::isInWindow() const
{
    return parentWidget() && parentWidget()->isVisible();
}

bool SmoothTimelinePlayheadView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedParent && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        syncDisplayLinkState();
        if (event->type() == QEvent::Show)
            updatePlayheadPosition(now());
    }
    return false;
}

void SmoothTimelinePlayheadView::apply(Inputs inputs)
{
    const double width = atLeast(inputs.timelineWidth, 0);
    const double duration = atLeast(inputs.duration, 0.1);
    const double offset = atLeast(inputs.contentOffsetX, 0);
    const double height = atLeast(inputs.playheadHeight, 0);
    const double windowScale = window() && window()->windowHandle() ? window()->windowHandle()->devicePixelRatio() : 1;
    const double scale = std::max(std::isfinite(inputs.displayScale) ? inputs.displayScale : 1, windowScale);
    const double padding = std::isfinite(inputs.sidePadding) ? inputs.sidePadding : 0;
    const double top = std::isfinite(inputs.playheadTop) ? inputs.playheadTop : 0;
    const bool changed = width != m_timelineWidth || duration != m_duration || padding != m_sidePadding || offset != m_contentOffsetX
        || inputs.shouldAutoScroll != m_shouldAutoScroll || top != m_playheadTop || height != m_playheadHeight || scale != m_displayScale;

    m_viewModel = inputs.viewModel;
    m_timelineWidth = width;
    m_duration = duration;
    m_sidePadding = padding;
    m_contentOffsetX = offset;
    m_shouldAutoScroll = inputs.shouldAutoScroll;
    m_onAutoScroll = std::move(inputs.onAutoScroll);
    m_playheadTop = top;
    m_playheadHeight = height;
    m_isHovering = inputs.isHovering;
    m_displayScale = scale;

    updateHostedPlayhead();
    const int stripTop = static_cast<int>(std::lround(top - PlayheadCoreView::overhang));
    const int stripHeight = static_cast<int>(std::ceil(height + 2 * PlayheadCoreView::overhang));
    if (geometry().top() != stripTop || geometry().height() != stripHeight)
        setGeometry(geometry().left(), stripTop, static_cast<int>(PlayheadCoreView::width), stripHeight);
    syncDisplayLinkState();
    const auto model = m_viewModel.lock();
    if (!(model && *model->playback().isPlaying() && !changed))
        updatePlayheadPosition(now());
}

// The link runs exactly while the view is in a window, its model lives and plays; it stops on the
// first tick after that.
void SmoothTimelinePlayheadView::syncDisplayLinkState()
{
    const auto model = m_viewModel.lock();
    const bool shouldRun = isInWindow() && model && *model->playback().isPlaying();
    if (!shouldRun) {
        m_displayLink.reset();
        return;
    }
    if (m_displayLink)
        return;
    const double rate = m_environment.screenRefreshRate ? m_environment.screenRefreshRate(*this) : 60;
    const double f = std::min(std::isfinite(rate) && rate > 0 ? rate : 60.0, 60.0);
    m_displayLink = m_environment.makeDisplayLink({ f, f, f }, [this](double targetTime) { handleDisplayLinkTick(targetTime); });
    m_displayLink->setPaused(false);
}

void SmoothTimelinePlayheadView::handleDisplayLinkTick(double targetTime)
{
    updatePlayheadPosition(targetTime > 0 ? targetTime : now());
    syncDisplayLinkState();
}

void SmoothTimelinePlayheadView::updatePlayheadPosition(double hostTime)
{
    const auto model = m_viewModel.lock();
    if (!model)
        return;
    const double t = model->playback().currentPlaybackCompositionTime(hostTime);
    const double d = TimeMapping::compositionToDisplay(t, model->project->clips);
    const double pixelsPerSecond = m_timelineWidth / std::max(0.1, m_duration);
    const double hostWidth = parentWidget() ? parentWidget()->width() : 0;
    const double viewportWidth = std::max(0.0, hostWidth - 2 * m_sidePadding);
    const double contentX = pixelsPerSecond * d;
    const double x = contentX - m_contentOffsetX;
    const bool shown = -halfWidth <= x && x <= viewportWidth + halfWidth;
    m_isShown = shown;
    // A move of the strip: the rows keep their pixels.
    move(static_cast<int>(std::lround(m_sidePadding + x - halfWidth)), y());
    setVisible(shown);
    updateAutoScrollIfNeeded(contentX, viewportWidth);
}

// Drawn again only for another height, scale or hover look; a hover change moves the look with the
// kit's hover motion while the view shows, at once otherwise.
void SmoothTimelinePlayheadView::updateHostedPlayhead()
{
    const double hoverTarget = m_isHovering ? 1 : 0;
    // The animator's steps come back here: only a new state moves it.
    if (hoverTarget != m_hoverTarget) {
        m_hoverTarget = hoverTarget;
        if (isInWindow())
            m_hoverAmount->animateTo(hoverTarget, DS::Motion::hover);
        else
            m_hoverAmount->jumpTo(hoverTarget);
    }
    const double amount = m_hoverAmount->value();
    const bool reduces = m_environment.reducesMotion && m_environment.reducesMotion();
    if (m_hostedPlayheadHeight == m_playheadHeight && m_hostedHoverAmount == amount && m_hostedDisplayScale == m_displayScale
        && m_hostedReducesMotion == reduces)
        return;
    m_hostedPlayheadHeight = m_playheadHeight;
    m_hostedHoverAmount = amount;
    m_hostedDisplayScale = m_displayScale;
    m_hostedReducesMotion = reduces;
    m_picture = PlayheadCoreView::render(m_playheadHeight, amount, reduces, m_displayScale);
    ++m_pictureRebuilds;
    update();
}

void SmoothTimelinePlayheadView::updateAutoScrollIfNeeded(double playheadContentX, double viewportWidth)
{
    if (!m_shouldAutoScroll)
        return;
    const auto target = TimelinePlayheadAutoScroll::target(playheadContentX, viewportWidth, m_timelineWidth, m_contentOffsetX);
    if (!target)
        return;
    const double at = now();
    if (at - m_lastAutoScrollUpdateTime < TimelinePlayheadAutoScroll::minimumInterval)
        return;
    m_lastAutoScrollUpdateTime = at;
    if (m_onAutoScroll)
        m_onAutoScroll(*target);
}

void SmoothTimelinePlayheadView::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_picture);
}

}
