#include "app/ui/editor/preview/VideoPlayerView.h"

#include "app/ui/editor/preview/PreviewPlayerVideo.h"
#include "app/ui/editor/preview/VideoPreviewFrameSource.h"
#include "app/ui/editor/preview/VideoPreviewImageRenderer.h"
#include "app/ui/kit/Utilities/FrameTicker.h"
#include "platform/exec/MainExecutor.h"
#include "platform/playback/PreviewQueuePlayer.h"

#include <QPainter>
#include <QPointer>
#include <QScreen>

#include <algorithm>

namespace kestrovane {

namespace {

QRectF placed(QSizeF picture, QRectF bounds, VideoGravity gravity)
{
    if (gravity == VideoGravity::resize || picture.isEmpty())
        return bounds;
    const double widthScale = bounds.width() / picture.width();
    const double heightScale = bounds.height() / picture.height();
    const double scale = gravity == VideoGravity::resizeAspect ? std::min(widthScale, heightScale) : std::max(widthScale, heightScale);
    const QSizeF size = picture * scale;
    return { bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2, size.width(), size.height() };
}

}

VideoPlayerView::Environment VideoPlayerView::Environment::live(MainExecutor& executor)
{
    return {
        .executor = &executor,
        .makeTicker = [&clock = executor.clock()](FrameRateRange range, DisplayTickSource::Tick tick) -> std::unique_ptr<DisplayTickSource> {
            return std::make_unique<FrameTicker>(clock, range, std::move(tick));
        },
    };
}

VideoPlayerView::VideoPlayerView(PreviewPlayer* player, VideoGravity gravity, Environment environment, QWidget* parent)
    : QWidget(parent)
    , m_environment(std::move(environment))
    , m_gravity(gravity)
    , m_frameSource(VideoPreviewFrameSource::make(*m_environment.executor))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    const QPointer<VideoPlayerView> self(this);
    m_frameSource->onMediaDataWillChange = [self] {
        if (self)
            self->follow();
    };
    m_frameSource->onSequenceFlushed = [self] {
        if (self) {
            self->update();
            self->follow();
        }
    };
    const QScreen* shown = screen();
    m_ticker = m_environment.makeTicker(FrameRateRange::forScreenRefreshRate(shown ? shown->refreshRate() : 60), [self](double target) {
        if (self)
            self->handleTick(target);
    });
    updateView(player, gravity);
}

VideoPlayerView::~VideoPlayerView()
{
    observe(nullptr);
    m_ticker.reset();
    m_frameSource->detach();
}

// Follows the player's starts, stops, seeks and new items through one of its time observers.
void VideoPlayerView::observe(PreviewPlayer* player)
{
    if (auto* engine = PreviewPlayerVideo::engine(m_player); engine && m_timeObserver)
        engine->timeObservers().remove(m_timeObserver);
    m_timeObserver = 0;
    auto* engine = PreviewPlayerVideo::engine(player);
    if (!engine)
        return;
    m_timeObserver = engine->timeObservers().addPeriodic(observationInterval, [self = QPointer<VideoPlayerView>(this)](double) {
        if (self)
            self->follow();
    });
}

void VideoPlayerView::updateView(PreviewPlayer* player, VideoGravity gravity)
{
    if (gravity != m_gravity) {
        m_gravity = gravity;
        update();
    }
    if (player == m_player)
        return;
    observe(player);
    m_player = player;
    m_frameSource->detach();
    update();
    follow();
}

std::optional<double> VideoPlayerView::shownItemTime() const
{
    if (!m_frameSource->lastPixelBuffer())
        return std::nullopt;
    return m_frameSource->lastItemTime();
}

// Attaches to the player's current item and, unless it plays in sight, takes the picture of its time
// and waits for the next notice.
void VideoPlayerView::follow()
{
    auto* engine = PreviewPlayerVideo::engine(m_player);
    if (!engine) {
        m_frameSource->detach();
        m_ticker->setPaused(true);
        return;
    }
    if (m_frameSource->sync(engine, PreviewPlayerVideo::activeItems(*engine), engine->currentTime()))
        update();
    const bool playing = engine->rate() != 0 && isVisible();
    m_ticker->setPaused(!playing);
    if (playing)
        return;
    if (m_frameSource->captureCurrentFrameIfAvailable(std::nullopt, engine->currentTime()))
        update();
    m_frameSource->requestNotificationOfMediaDataChange();
}

void VideoPlayerView::handleTick(double targetTime)
{
    auto* engine = PreviewPlayerVideo::engine(m_player);
    if (!engine || engine->rate() == 0 || !isVisible()) {
        follow();
        return;
    }
    if (m_frameSource->sync(engine, PreviewPlayerVideo::activeItems(*engine), engine->currentTime()))
        update();
    const double itemTime = m_frameSource->outputItemTime(targetTime);
    if (m_frameSource->hasNewPixelBuffer(itemTime) && m_frameSource->captureCurrentFrameIfAvailable(itemTime, engine->currentTime()))
        update();
}

void VideoPlayerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    follow();
}

void VideoPlayerView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_ticker->setPaused(true);
    m_frameSource->requestNotificationOfMediaDataChange();
}

void VideoPlayerView::paintEvent(QPaintEvent*)
{
    const auto& picture = m_frameSource->lastPixelBuffer();
    if (!picture || picture->isNull())
        return;
    const PreviewFrameImage upright = VideoPreviewImageRenderer::normalizedPreviewImage(picture, m_frameSource->preferredTransform());
    if (upright.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(rect());
    painter.drawImage(placed(upright.pixels->size(), rect(), m_gravity), *upright.pixels);
}

}
