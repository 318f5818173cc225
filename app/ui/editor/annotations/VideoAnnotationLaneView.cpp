#include "app/ui/editor/annotations/VideoAnnotationLaneView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/EditorViewModelServices.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/ui/editor/annotations/VideoAnnotationLaneGeometry.h"
#include "app/ui/editor/annotations/VideoAnnotationLaneLabelOverlay.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidTrackBackground.h"
#include "app/ui/kit/DesignSystem/DSHaptics.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "app/ui/kit/Utilities/PointerDragGesture.h"

#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

using Key = VideoAnnotationLaneAnimator::Key;
using Channel = VideoAnnotationLaneAnimator::Channel;

constexpr double frameInterval = 0.016;

// The lane as a whole, keyed apart from every item.
const Key laneOpacityKey { Uuid(), -1, Channel::opacity };
const Key labelOpacityKey { Uuid(), -2, Channel::opacity };

bool isFinite(const QRectF& rect) { return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) && std::isfinite(rect.height()); }
QRectF qrect(const Rect& rect) { return { rect.x, rect.y, rect.width, rect.height }; }

bool sharesID(const std::vector<Uuid>& ids, const std::unordered_set<Uuid>& set)
{
    return std::ranges::any_of(ids, [&](const Uuid& id) { return set.contains(id); });
}

}

double VideoAnnotationLaneView::height(int rowCount) { return VideoAnnotationLaneGeometry::laneHeight(rowCount); }

VideoAnnotationLaneView::VideoAnnotationLaneView(EditorViewModel& viewModel, Callbacks callbacks, QWidget* parent, QWidget* overlayHost)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_callbacks(std::move(callbacks))
    , m_model(VideoAnnotationLaneModel::make(viewModel))
    , m_animator(viewModel.services().mainExecutor->clock())
    , m_laterRefresh(*this, [this] { refresh(); })
{
    setObjectName("videoAnnotationLane_root");
    setAccessibleName(QString::fromStdString(Localizer::shared().localizedString("Annotations")));
    setMouseTracking(true);
    DSAccessible::installFactory();
    m_interactor = std::make_unique<VideoAnnotationLaneInteractor>(*m_model,
        VideoAnnotationLaneInteractor::Services { *viewModel.services().mainExecutor, DSHaptics::shared(), *this });
    m_drag = std::make_unique<PointerDragGesture>(*this, PointerDragGesture::Handlers {
        .changed = [this](QPointF location, QPointF translation) { gestureChanged(location, translation); },
        .ended = [this] { gestureEnded(); },
    });
    // Installed after the gesture's own filter, so it sees every mouse event first.
    installEventFilter(this);
    if (QWidget* host = overlayHost ? overlayHost : parent)
        m_overlay = new VideoAnnotationLaneLabelOverlay(*this, host);

    const auto refreshLater = [this](auto&&...) {
        m_annotationsByID.reset();
        m_laterRefresh.schedule();
    };
    m_connections.push_back(m_viewModel.objectWillChange().connect(refreshLater));
    m_connections.push_back(m_interactor->objectWillChange().connect([this] { m_laterRefresh.schedule(); }));
    m_seen = { m_viewModel.project->clips, m_viewModel.annotations().isVideoAnnotationModeActive(), *m_viewModel.playback().isPlaying() };

    m_frameTimer.setSingleShot(true);
    connect(&m_frameTimer, &QTimer::timeout, this, [this] {
        update();
        if (m_overlay)
            m_overlay->update();
    });
    if (!reduceMotion())
        m_animator.start(laneOpacityKey, 0, 1, DS::Glass::Motion::hoverIn);
    m_animator.setTarget(labelOpacityKey, 0, std::nullopt);
    syncPresentation();
}

// A drag or press still live ends now, while the interactor can still run its end steps.
VideoAnnotationLaneView::~VideoAnnotationLaneView()
{
    m_connections.clear();
    m_drag->end();
    m_interactor->abandon();
    delete m_overlay.data();
}

void VideoAnnotationLaneView::setInputs(Inputs inputs)
{
    if (inputs == m_inputs)
        return;
    m_inputs = std::move(inputs);
    refresh();
}

QRectF VideoAnnotationLaneView::chipFrame(const VideoAnnotationChip& chip) const
{
    return qrect(VideoAnnotationLaneGeometry::chipRect(chip, m_inputs.pixelsPerSecond));
}

VideoAnnotationLaneContext VideoAnnotationLaneView::context() const
{
    VideoAnnotationLaneContext context;
    context.layout = m_inputs.layout;
    context.isAnnotationMode = m_viewModel.annotations().isVideoAnnotationModeActive();
    if (context.isAnnotationMode)
        context.markers = m_viewModel.annotations().videoAnnotationClickMarkers();
    context.pixelsPerSecond = m_inputs.pixelsPerSecond;
    context.contentOffsetX = m_inputs.contentOffsetX;
    context.viewportWidth = m_inputs.viewportWidth;
    context.onScrub = m_callbacks.onScrub;
    context.onScrubEnd = m_callbacks.onScrubEnd;
    context.onAutoPan = m_callbacks.onAutoPan;
    return context;
}

const AnnotationsByID& VideoAnnotationLaneView::annotationsByIDNow() const
{
    if (!m_annotationsByID)
        m_annotationsByID = annotationsByID(m_viewModel.project->annotations);
    return *m_annotationsByID;
}

VideoAnnotationChipSelectionState VideoAnnotationLaneView::selection(const VideoAnnotationChip& chip) const
{
    return m_viewModel.annotations().videoAnnotationChipSelectionState(chip);
}

bool VideoAnnotationLaneView::isOverflowSelected(const VideoAnnotationOverflow& group) const
{
    return std::ranges::any_of(group.chips, [&](const VideoAnnotationChip& chip) { return selection(chip) != VideoAnnotationChipSelectionState::none; });
}

std::unordered_set<Uuid> VideoAnnotationLaneView::motionScope() const
{
    const auto& annotations = m_viewModel.annotations();
    if (!annotations.isVideoAnnotationModeActive() || !*annotations.isVideoAnnotationMotionScopeShown())
        return {};
    const auto targets = annotations.videoAnnotationMotionTargets();
    return { targets.begin(), targets.end() };
}

bool VideoAnnotationLaneView::isInMotionScope(const std::vector<Uuid>& ids, const std::unordered_set<Uuid>& scope) const
{
    return !scope.empty() && sharesID(ids, scope);
}

bool VideoAnnotationLaneView::reduceMotion() const { return m_reduceMotion.value_or(MotionPreferences::shared().reduceMotion()); }

double VideoAnnotationLaneView::devicePixelRatioNow() const { return m_devicePixelRatio.value_or(devicePixelRatioF()); }

// Changes exactly when rows come or go or a chip moves to another row.
std::size_t VideoAnnotationLaneView::rowsKey() const
{
    const auto& layout = m_inputs.layout;
    std::size_t hash = std::hash<int>()(layout.rowCount);
    const auto mix = [&](std::size_t value) { hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2); };
    for (const auto& chip : layout.chips) {
        mix(std::hash<Uuid>()(chip.id()));
        mix(std::hash<int>()(chip.row));
    }
    for (const auto& group : layout.overflow)
        mix(std::hash<Uuid>()(group.id()));
    return hash;
}

bool VideoAnnotationLaneView::reachesViewport(const QRectF& frame) const
{
    const double left = m_inputs.contentOffsetX - paintMargin;
    const double right = m_inputs.contentOffsetX + m_inputs.viewportWidth + paintMargin;
    return frame.right() >= left && frame.left() <= right;
}

std::vector<VideoAnnotationLaneView::DrawnChip> VideoAnnotationLaneView::drawnChips(bool visibleOnly) const
{
    const auto& annotations = annotationsByIDNow();
    const auto scope = motionScope();
    const auto& drag = m_interactor->drag().get();
    const auto selectedID = *m_viewModel.annotations().selectedAnnotationId();
    const double now = m_inputs.displayCurrentTime;
    std::vector<DrawnChip> drawn;
    drawn.reserve(m_inputs.layout.chips.size());
    for (const auto& chip : m_inputs.layout.chips) {
        const QRectF frame = chipFrame(chip);
        // Broken times are neither hit nor drawn.
        if (!isFinite(frame) || (visibleOnly && !reachesViewport(frame)))
            continue;
        const auto state = selection(chip);
        const bool isSelected = state != VideoAnnotationChipSelectionState::none;
        const bool isGrabbed = drag && sharesID(chip.memberIDs, drag->memberIDs);
        const bool inScope = isInMotionScope(chip.memberIDs, scope);
        DrawnChip item { chip, {}, frame.topLeft(), 0, 1 };
        auto& view = item.view;
        view.content = VideoAnnotationChipContent::make(chip, annotations, m_viewModel,
            state == VideoAnnotationChipSelectionState::partial ? selectedID : std::nullopt);
        view.width = frame.width();
        view.selection = state;
        view.isLive = chip.displayRange.lowerBound <= now && now < chip.displayRange.upperBound;
        view.isGrabbed = isGrabbed;
        if (isGrabbed) {
            view.isHovered = true;
            item.stackingOrder = 3;
        } else if (m_interactor->isHovering(chip)) {
            view.isHovered = true;
            item.stackingOrder = isSelected ? 2 : 1;
        } else {
            view.isHovered = inScope;
            item.stackingOrder = isSelected ? 2 : inScope ? 1 : 0;
        }
        if (!isGrabbed) {
            item.origin = { m_animator.value({ chip.id(), 0, Channel::x }, frame.x()), m_animator.value({ chip.id(), 0, Channel::y }, frame.y()) };
            item.opacity = m_animator.value({ chip.id(), 0, Channel::opacity }, 1);
        }
        drawn.push_back(std::move(item));
    }
    std::ranges::stable_sort(drawn, {}, &DrawnChip::stackingOrder);
    return drawn;
}

std::vector<VideoAnnotationClickMarker> VideoAnnotationLaneView::visibleMarkers() const
{
    if (!m_viewModel.annotations().isVideoAnnotationModeActive())
        return {};
    return VideoAnnotationLaneGeometry::visibleDots(m_viewModel.annotations().videoAnnotationClickMarkers(), m_inputs.layout,
        m_inputs.pixelsPerSecond, m_inputs.contentOffsetX - dotMargin, m_inputs.contentOffsetX + m_inputs.viewportWidth + dotMargin);
}

std::optional<double> VideoAnnotationLaneView::snapGuideX() const
{
    const auto& guide = m_interactor->snapGuide().get();
    if (!guide)
        return std::nullopt;
    const double x = guide->time * m_inputs.pixelsPerSecond;
    const double left = m_inputs.contentOffsetX;
    if (!std::isfinite(x) || !(left <= x && x <= left + m_inputs.viewportWidth))
        return std::nullopt;
    return VideoAnnotationSnapGuideView::snapped(x, devicePixelRatioNow());
}

std::optional<VideoAnnotationLaneView::FloatingLabel> VideoAnnotationLaneView::floatingLabel() const
{
    const auto& bubble = m_interactor->bubble().get();
    if (!bubble)
        return std::nullopt;
    std::optional<VideoAnnotationFloatingLabel> label;
    double centre = 0;
    if (const auto* chipBubble = std::get_if<VideoAnnotationLaneInteractor::ChipBubble>(&*bubble)) {
        const auto& chips = m_inputs.layout.chips;
        const auto found = std::ranges::find_if(chips, [&](const VideoAnnotationChip& chip) {
            return std::ranges::any_of(chip.memberIDs, [&](const Uuid& id) { return chipBubble->memberIDs.contains(id); });
        });
        if (found == chips.end())
            return std::nullopt;
        const auto& guide = m_interactor->snapGuide().get();
        label = VideoAnnotationTimeBubble { found->displayRange, chipBubble->edited, guide ? std::optional(guide->kind) : std::nullopt }.label();
        centre = chipFrame(*found).center().x();
    } else if (const auto* marker = std::get_if<VideoAnnotationClickMarker>(&*bubble)) {
        label = VideoAnnotationClickLabel { *marker }.label();
        centre = marker->displayTime * m_inputs.pixelsPerSecond;
    } else if (const auto* group = std::get_if<VideoAnnotationOverflow>(&*bubble)) {
        label = VideoAnnotationOverflowLabel { static_cast<int>(group->chips.size()) }.label();
        centre = VideoAnnotationLaneGeometry::pillRect(*group, m_inputs.pixelsPerSecond).x + VideoAnnotationLaneGeometry::pillWidth / 2;
    }
    if (!label || !std::isfinite(centre))
        return std::nullopt;
    // Placed with the size measured at the last paint, so a new label settles on the next one.
    const double w = m_labelSize.width();
    const double h = m_labelSize.height();
    const double lo = m_inputs.contentOffsetX + w / 2 + labelMargin;
    const double hi = m_inputs.contentOffsetX + m_inputs.viewportWidth - w / 2 - labelMargin;
    const double x = std::min(std::max(centre, lo), std::max(lo, hi));
    if (!std::isfinite(x))
        return std::nullopt;
    return FloatingLabel { std::move(*label), QRectF(x - w / 2, -labelMargin - h, w, h) };
}

double VideoAnnotationLaneView::floatingLabelOpacity() const { return m_animator.value(labelOpacityKey, 0); }

void VideoAnnotationLaneView::paintFloatingLabel(QPainter& painter)
{
    const auto shown = floatingLabel();
    const double opacity = floatingLabelOpacity();
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    if (!shown) {
        if (m_fadingLabel && opacity > 0)
            m_fadingLabel->label.paint(painter, m_fadingLabel->frame.topLeft());
        painter.restore();
        return;
    }
    painter.restore();
    // A label of a new size is measured now and shown, re-placed for it, on the next paint, never drawn
    // once where its old size put it.
    const QSizeF measured = shown->label.size();
    if (measured != m_labelSize) {
        m_labelSize = measured;
        m_laterRefresh.schedule();
        return;
    }
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    shown->label.paint(painter, shown->frame.topLeft());
    painter.restore();
}

void VideoAnnotationLaneView::paint(QPainter& painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double laneOpacity = m_animator.value(laneOpacityKey, 1);
    painter.setOpacity(laneOpacity);
    LiquidTrackBackground { trackRadius, false }.paint(painter, QRectF(0, 0, width(), QWidget::height()));

    std::erase_if(m_departing, [&](const Departing& gone) { return !m_animator.isRunning(gone.key); });
    for (const auto& gone : m_departing) {
        painter.setOpacity(laneOpacity * m_animator.value(gone.key, 0));
        gone.drawn.view.paint(painter, gone.drawn.origin);
    }
    for (const auto& item : drawnChips(true)) {
        painter.setOpacity(laneOpacity * item.opacity);
        item.view.paint(painter, item.origin);
    }
    painter.setOpacity(laneOpacity);

    const auto scope = motionScope();
    for (const auto& group : m_inputs.layout.overflow) {
        const QRectF frame = qrect(VideoAnnotationLaneGeometry::pillRect(group, m_inputs.pixelsPerSecond));
        if (!isFinite(frame) || !reachesViewport(frame))
            continue;
        const bool inScope = std::ranges::any_of(group.chips, [&](const VideoAnnotationChip& chip) { return isInMotionScope(chip.memberIDs, scope); });
        VideoAnnotationOverflowView { static_cast<int>(group.chips.size()), isOverflowSelected(group), m_interactor->isHovering(group) || inScope }
            .paint(painter, frame.topLeft());
    }

    const bool reduced = reduceMotion();
    for (const auto& marker : visibleMarkers()) {
        const QPointF centre(marker.displayTime * m_inputs.pixelsPerSecond, VideoAnnotationLaneGeometry::dotCentreY);
        VideoAnnotationClickDotView { m_animator.value({ Uuid(), marker.id, Channel::hover }, 0), reduced }.paint(painter, centre);
    }

    if (const auto x = snapGuideX())
        VideoAnnotationSnapGuideView { *x, double(QWidget::height()) }.paint(painter);
    painter.restore();
}

bool VideoAnnotationLaneView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this)
        if (const auto type = event->type(); type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease)
            m_modifiers = static_cast<QMouseEvent*>(event)->modifiers();
    return QWidget::eventFilter(watched, event);
}

void VideoAnnotationLaneView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter);
    keepAnimating();
}

void VideoAnnotationLaneView::keepAnimating()
{
    if ((m_animator.isRunning() || !m_departing.empty()) && !m_frameTimer.isActive())
        m_frameTimer.start(static_cast<int>(frameInterval * 1000));
}

void VideoAnnotationLaneView::refresh()
{
    m_laterRefresh.done();
    runChangeHandlers();
    syncPresentation();
    placeOverlay();
    update();
    if (m_overlay)
        m_overlay->update();
}

// Each handler sees the value before and after the change; none runs for the state the lane starts with.
void VideoAnnotationLaneView::runChangeHandlers()
{
    Seen now { m_viewModel.project->clips, m_viewModel.annotations().isVideoAnnotationModeActive(), *m_viewModel.playback().isPlaying() };
    const Seen before = std::exchange(m_seen, std::move(now));
    if (m_seen.clips != before.clips)
        m_interactor->abandon();
    if (!m_seen.isAnnotationMode && before.isAnnotationMode)
        m_interactor->abandon();
    if (m_seen.isPlaying && !before.isPlaying)
        m_interactor->playbackStarted();
}

// Moves the presented places, fades and hover looks to what the lane now shows: chips glide only when
// their rows change, a dragged chip follows the pointer exactly, and chips that come or go fade.
void VideoAnnotationLaneView::syncPresentation()
{
    const bool reduced = reduceMotion();
    const std::size_t key = rowsKey();
    const bool rowsChanged = m_rowsKey && *m_rowsKey != key;
    m_rowsKey = key;
    const auto glide = rowsChanged ? dsMovementAnimation(DS::Glass::Motion::glide, reduced) : std::nullopt;
    const auto& drag = m_interactor->drag().get();

    std::unordered_set<Uuid> present;
    for (const auto& chip : m_inputs.layout.chips) {
        const QRectF frame = chipFrame(chip);
        if (!isFinite(frame))
            continue;
        present.insert(chip.id());
        const bool isGrabbed = drag && sharesID(chip.memberIDs, drag->memberIDs);
        const auto animation = isGrabbed ? std::nullopt : glide;
        m_animator.setTarget({ chip.id(), 0, Channel::x }, frame.x(), animation);
        m_animator.setTarget({ chip.id(), 0, Channel::y }, frame.y(), animation);
        const Key opacity { chip.id(), 0, Channel::opacity };
        if (!m_animator.contains(opacity)) {
            if (m_hasPresented && !reduced)
                m_animator.start(opacity, 0, 1, DS::Glass::Motion::hoverIn);
            else
                m_animator.setTarget(opacity, 1, std::nullopt);
        }
    }
    for (const auto& item : m_previousChips) {
        if (present.contains(item.chip.id()) || reduced)
            continue;
        const Key fade { item.chip.id(), 1, Channel::opacity };
        m_animator.start(fade, item.opacity, 0, DS::Glass::Motion::dissolve);
        m_departing.push_back({ item, fade });
    }

    std::optional<int> hoveredDot;
    if (const auto& hover = m_interactor->hover().get(); hover && hover->dot())
        hoveredDot = hover->dot()->id;
    std::unordered_set<int> dots;
    for (const auto& marker : visibleMarkers()) {
        dots.insert(marker.id);
        const bool engaged = hoveredDot == marker.id;
        m_animator.setTarget({ Uuid(), marker.id, Channel::hover }, engaged ? 1 : 0,
            reduced ? std::nullopt : std::optional(dsHoverAnimation(engaged)));
    }

    // The label comes in quickly and goes slowly, drawn as it last was while it goes.
    if (auto label = floatingLabel()) {
        m_fadingLabel = std::move(label);
        m_animator.setTarget(labelOpacityKey, 1, reduced ? std::nullopt : std::optional(DS::Glass::Motion::hoverIn));
    } else {
        m_animator.setTarget(labelOpacityKey, 0, reduced ? std::nullopt : std::optional(DS::Glass::Motion::hoverOut));
    }

    m_animator.retain([&](const Key& k) {
        if (k == laneOpacityKey || k == labelOpacityKey)
            return true;
        if (k.channel == Channel::hover)
            return dots.contains(k.index);
        return present.contains(k.id) || std::ranges::any_of(m_departing, [&](const Departing& gone) { return gone.key == k; });
    });
    // Only a chip that is seen can be seen fading out.
    m_previousChips = drawnChips(true);
    m_hasPresented = true;
}

void VideoAnnotationLaneView::placeOverlay()
{
    if (!m_overlay)
        return;
    m_overlay->place();
}

void VideoAnnotationLaneView::setLaneCursor(Qt::CursorShape shape) { setCursor(shape); }

void VideoAnnotationLaneView::gestureChanged(QPointF location, QPointF translation)
{
    const auto modifiers = m_modifiers;
    const bool controlHeld = modifiers.testFlag(Qt::ControlModifier);
    const bool begins = !std::exchange(m_isPressing, true);
    const auto context = this->context();
    if (begins) {
        m_lastGesture.startLocation = { location.x(), location.y() };
        // The menu a Control-press opens is built from what the pointer is over.
        if (controlHeld)
            m_interactor->hoverChanged(m_lastGesture.startLocation, false, context);
    }
    m_lastGesture.location = { location.x(), location.y() };
    m_lastGesture.translation = { translation.x(), translation.y() };
    m_lastGesture.altHeld = modifiers.testFlag(Qt::AltModifier);
    m_lastGesture.controlHeld = controlHeld;
    m_interactor->dragChanged(m_lastGesture, context);
    if (begins && controlHeld)
        openMenu(mapToGlobal(location.toPoint()));
}

void VideoAnnotationLaneView::gestureEnded()
{
    if (!std::exchange(m_isPressing, false))
        return;
    m_interactor->dragEnded(m_lastGesture, context());
}

void VideoAnnotationLaneView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const auto context = this->context();
    if (!(event->buttons() & Qt::LeftButton))
        m_interactor->hoverChanged(Point { event->position().x(), event->position().y() }, false, context);
    m_interactor->rightMouseDown(context);
    openMenu(event->globalPosition().toPoint());
    event->accept();
}

void VideoAnnotationLaneView::mouseMoveEvent(QMouseEvent* event)
{
    m_interactor->hoverChanged(Point { event->position().x(), event->position().y() }, event->buttons() != Qt::NoButton, context());
}

void VideoAnnotationLaneView::leaveEvent(QEvent*)
{
    m_interactor->hoverChanged(std::nullopt, QGuiApplication::mouseButtons() != Qt::NoButton, context());
}

void VideoAnnotationLaneView::moveEvent(QMoveEvent*) { placeOverlay(); }
void VideoAnnotationLaneView::resizeEvent(QResizeEvent*) { placeOverlay(); }

void VideoAnnotationLaneView::showEvent(QShowEvent*)
{
    placeOverlay();
    if (m_overlay)
        m_overlay->show();
}

void VideoAnnotationLaneView::hideEvent(QHideEvent*)
{
    m_drag->end();
    m_interactor->abandon();
    if (m_overlay)
        m_overlay->hide();
}

void VideoAnnotationLaneView::openMenu(QPoint globalPosition)
{
    auto menu = makeContextMenu();
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu.release()->popup(globalPosition);
}

}
