#include "app/ui/editor/timeline/ClipView.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/timeline/EditorTimelineModel.h"

#include "app/editor/EditorViewModel.h"
#include "app/ui/editor/timeline/TimelineSpeedControl.h"
#include "app/ui/editor/timeline/TrimHandle.h"
#include "app/ui/editor/timeline/TrimRestoreHints.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessibleElement.h"
#include "app/ui/kit/DesignSystem/Components/DSFocusRingVisibility.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidTrackBackground.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSHaptics.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/Utilities/PointerDragGesture.h"
#include "platform/text/Localizer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kestrovane {

namespace {

QString clipViewText(const char* key) { return QString::fromStdString(Localizer::shared().localizedString(key)); }

}

ClipView::ClipView(Inputs inputs, EditorViewModel& editor, Callbacks callbacks, QWidget* parent, DSHaptics* haptics)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_editor(editor)
    , m_callbacks(std::move(callbacks))
    , m_haptics(haptics ? *haptics : DSHaptics::shared())
{
    DSAccessible::installFactory();
    setObjectName("timelineClip_root");
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    m_hoverAmount = new DSMovementAnimator(0, [this](double) { update(); }, this);
    const auto makeSpeed = [this](bool compact) {
        auto* control = new TimelineSpeedControl({}, { [this](double speed) { m_editor.timeline().setClipSpeed(m_inputs.clip.id, speed); },
                                                         [this] { m_editor.playback().togglePlayPause(); },
                                                         [this](bool focused) { m_isSpeedFocused = focused; } },
            popoverWidth, this);
        control->setInputs({ m_inputs.clip.speedMultiplier, m_inputs.clip.id.string(), m_inputs.isSelected, compact });
        return control;
    };
    // Made in the order they stack, the speed controls lowest, the hints above them, the handles on top:
    // raising a child later would cost a pass over the bar's siblings, every other clip of the track.
    m_fullSpeed = makeSpeed(false);
    m_compactSpeed = makeSpeed(true);
    m_hints = new TrimRestoreHints(this);
    m_startHandle = new TrimHandle(TrimEdge::start, this);
    m_endHandle = new TrimHandle(TrimEdge::end, this);
    for (TrimHandle* handle : { m_startHandle, m_endHandle }) {
        const TrimEdge edge = handle->edge();
        const std::size_t index = m_gestures.size();
        m_gestures.push_back(std::make_unique<PointerDragGesture>(*handle,
            PointerDragGesture::Handlers { [this, edge](QPointF, QPointF translation) { dragChanged(edge, translation.x()); },
                [this, edge, index] { dragEnded(edge, m_gestures[index]->isEndingByRelease()); } }));
    }
    m_focusVisibility = DSFocusRingVisibility::shared().changed().connect([this](bool) { relayout(); });
    relayout();
}

ClipView::~ClipView()
{
    // A trim still live when the bar goes (its clip removed, say) ends here, uncommitted.
    for (auto& gesture : m_gestures)
        gesture->end();
    // An open popover commits as it closes, while this bar can still take the speed; the controls go
    // now so that nothing they report on the way out reaches a bar half gone.
    for (TimelineSpeedControl* control : { m_fullSpeed, m_compactSpeed }) {
        control->setPopoverPresented(false);
        delete control;
    }
}

void ClipView::setInputs(Inputs inputs)
{
    if (inputs == m_inputs)
        return;
    m_inputs = std::move(inputs);
    const auto suffix = m_inputs.clip.id.string();
    m_fullSpeed->setInputs({ m_inputs.clip.speedMultiplier, suffix, m_inputs.isSelected, false });
    m_compactSpeed->setInputs({ m_inputs.clip.speedMultiplier, suffix, m_inputs.isSelected, true });
    relayout();
}

double ClipView::speed() const
{
    return std::max(Clip::minimumEffectiveSpeed, m_inputs.clip.speedMultiplier);
}

double ClipView::liveDuration() const
{
    return (m_liveTrimEnd.value_or(m_inputs.clip.sourceEnd) - m_liveTrimStart.value_or(m_inputs.clip.sourceStart)) / speed();
}

double ClipView::committedWidth() const
{
    return std::max(0.0, m_inputs.pixelsPerSecond * (m_inputs.clip.sourceEnd - m_inputs.clip.sourceStart) / speed());
}

double ClipView::liveWidth() const
{
    return std::max(0.0, m_inputs.pixelsPerSecond * liveDuration());
}

double ClipView::layoutWidth() const
{
    return m_activeTrimEdge ? std::max(committedWidth(), liveWidth()) : liveWidth();
}

double ClipView::hiddenBefore() const
{
    return std::max(0.0, (m_liveTrimStart.value_or(m_inputs.clip.sourceStart) - m_inputs.clip.availableStart) / speed());
}

double ClipView::hiddenAfter() const
{
    return std::max(0.0, (m_inputs.clip.availableEnd - m_liveTrimEnd.value_or(m_inputs.clip.sourceEnd)) / speed());
}

bool ClipView::isFocusRingVisible() const
{
    return m_isKeyboardFocused && DSFocusRingVisibility::shared().isKeyboardFocusVisible();
}

bool ClipView::isEmphasized() const
{
    return m_inputs.isSelected || m_isHovering || isTrimming() || isFocusRingVisible();
}

QRectF ClipView::barRect() const
{
    // While the start edge moves the bar keeps its right edge; otherwise its left one.
    const double x = m_activeTrimEdge == TrimEdge::start ? layoutWidth() - liveWidth() : 0;
    return QRectF(x, hintLift, liveWidth(), std::max(0.0, barHeight()));
}

std::string ClipView::accessibilityValue() const
{
    return ClipTrimRules::clipAccessibilityValue(liveDuration(), m_inputs.isSelected);
}

TrimHandle& ClipView::handle(TrimEdge edge) const
{
    return edge == TrimEdge::start ? *m_startHandle : *m_endHandle;
}

TimelineSpeedControl* ClipView::speedControl() const
{
    if (m_fullSpeed->isVisibleTo(this))
        return m_fullSpeed;
    return m_compactSpeed->isVisibleTo(this) ? m_compactSpeed : nullptr;
}

QSize ClipView::sizeHint() const
{
    return QSize(width(), height());
}

void ClipView::relayout()
{
    const QRectF bar = barRect();
    const bool emphasized = isEmphasized();

    std::optional<std::string> start;
    std::optional<std::string> end;
    if (hiddenBefore() >= ClipTrimRules::restoreHintMinimum)
        start = ClipTrimRules::trimHintLabel(hiddenBefore());
    if (hiddenAfter() >= ClipTrimRules::restoreHintMinimum)
        end = ClipTrimRules::trimHintLabel(hiddenAfter());
    m_hints->setTexts(start, end);
    m_hints->setGeometry(QRectF(bar.left() + hintPadding, 0, std::max(0.0, bar.width() - 2 * hintPadding), hintHeight).toRect());
    m_hints->setVisible(emphasized);

    // The first alternative that fits: full, compact, nothing.
    const bool speedArea = liveWidth() > speedAreaMinimumWidth;
    const double available = bar.width() - 2 * speedAreaPadding;
    TimelineSpeedControl* shown = nullptr;
    for (TimelineSpeedControl* candidate : { m_fullSpeed, m_compactSpeed }) {
        if (!shown && speedArea && candidate->sizeHint().width() + 2 * speedControlPadding <= available)
            shown = candidate;
    }
    for (TimelineSpeedControl* candidate : { m_fullSpeed, m_compactSpeed }) {
        if (candidate != shown) {
            candidate->hide();
            continue;
        }
        const QSize size = candidate->sizeHint();
        candidate->setGeometry(static_cast<int>(bar.center().x() - size.width() / 2.0), static_cast<int>(bar.top() + speedControlPadding), size.width(),
            size.height());
        candidate->show();
    }
    if (m_wasSpeedAreaShown && !speedArea)
        m_isSpeedFocused = false;
    m_wasSpeedAreaShown = speedArea;

    const int handleHeight = static_cast<int>(bar.height());
    m_startHandle->setGeometry(static_cast<int>(bar.left()), static_cast<int>(bar.top()), static_cast<int>(TrimHandle::hitWidth), handleHeight);
    m_endHandle->setGeometry(static_cast<int>(bar.right() - TrimHandle::hitWidth), static_cast<int>(bar.top()), static_cast<int>(TrimHandle::hitWidth),
        handleHeight);
    for (TrimHandle* handle : { m_startHandle, m_endHandle }) {
        handle->setDragging(isTrimming());
        // A handle in use stays, so its drag is not cut short by a change of emphasis.
        handle->setVisible(emphasized || handle->isDragging());
    }
    // A speed near zero makes a bar wider than any widget can be; it is cut at Qt's limit.
    const int wanted = static_cast<int>(std::min<double>(std::ceil(layoutWidth()), QWIDGETSIZE_MAX));
    if (width() != wanted) {
        resize(wanted, height());
        updateGeometry();
    }
    update();
}

void ClipView::resizeEvent(QResizeEvent*)
{
    relayout();
}

void ClipView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = barRect();
    if (bar.width() <= 0 || bar.height() <= 0)
        return;
    LiquidTrackBackground { cornerRadius, isEmphasized() }.paint(painter, bar, m_hoverAmount->value());
    const double fillOpacity = m_inputs.isSelected ? 0.02 : (m_isHovering || isTrimming() || isFocusRingVisible()) ? 0.07 : 0.035;
    QPainterPath shape;
    shape.addRoundedRect(bar, cornerRadius, cornerRadius);
    const auto label = DS::Colors::resolveForDarkAppearance(DS::Colors::System::label);
    painter.fillPath(shape, DS::Colors::toQColor(DS::Colors::withOpacity(label, fillOpacity)));
    if (m_inputs.isSelected)
        DSShapes::strokeInside(painter, bar, cornerRadius, DS::Colors::withOpacity(DS::Glass::Surface::activeBorder, 0.46), 1);
}

void ClipView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && barRect().contains(event->position()) && m_callbacks.onSelect)
        m_callbacks.onSelect();
}

void ClipView::keyPressEvent(QKeyEvent* event)
{
    if (m_isSpeedFocused || (event->key() != Qt::Key_Space && event->key() != Qt::Key_Return)) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Space)
        m_editor.playback().togglePlayPause();
    else if (m_callbacks.onSelect)
        m_callbacks.onSelect();
    event->accept();
}

void ClipView::enterEvent(QEnterEvent*)
{
    setHovering(true);
}

void ClipView::leaveEvent(QEvent*)
{
    setHovering(false);
}

void ClipView::setHovering(bool hovering)
{
    if (isTrimming() || hovering == m_isHovering)
        return;
    m_isHovering = hovering;
    m_hoverAmount->animateTo(isEmphasized() ? 1 : 0, dsMovementAnimation(DS::Motion::hover));
    relayout();
}

void ClipView::focusInEvent(QFocusEvent*)
{
    m_isKeyboardFocused = true;
    relayout();
}

void ClipView::focusOutEvent(QFocusEvent*)
{
    m_isKeyboardFocused = false;
    relayout();
}

void ClipView::dragChanged(TrimEdge edge, double translationX)
{
    if (!ClipTrimRules::canTrim(m_inputs.pixelsPerSecond) || (m_activeTrimEdge && m_activeTrimEdge != edge))
        return;
    auto& base = edge == TrimEdge::start ? m_trimStartBase : m_trimEndBase;
    if (!base) {
        base = edge == TrimEdge::start ? m_inputs.clip.sourceStart : m_inputs.clip.sourceEnd;
        m_activeTrimEdge = edge;
        if (m_callbacks.onTrimBegin)
            m_callbacks.onTrimBegin();
    }
    const auto step = ClipTrimRules::drag(m_inputs.clip, edge,
        { *base, translationX, m_inputs.pixelsPerSecond, speed(), m_inputs.snapTargets, m_inputs.snapThreshold });
    (edge == TrimEdge::start ? m_liveTrimStart : m_liveTrimEnd) = step.value;
    updateTrimSnap(step.snapTarget);
    m_hoverAmount->animateTo(1, dsMovementAnimation(DS::Motion::hover));
    relayout();
}

void ClipView::dragEnded(TrimEdge edge, bool commits)
{
    if (m_activeTrimEdge != edge)
        return;
    const auto live = edge == TrimEdge::start ? m_liveTrimStart : m_liveTrimEnd;
    const auto& commit = edge == TrimEdge::start ? m_callbacks.onTrimStart : m_callbacks.onTrimEnd;
    // A drag taken away (grab lost, bar hidden or destroyed) drops its live value.
    if (commits && live && commit)
        commit(*live);
    m_activeTrimEdge.reset();
    m_liveTrimStart.reset();
    m_liveTrimEnd.reset();
    m_trimStartBase.reset();
    m_trimEndBase.reset();
    m_activeSnapTarget.reset();
    // An abandoned drag wrote nothing, so whatever differs from the snapshot now (the clip deleted, an
    // undo) is not a trim: the snapshot is let go first, so ending the trim files no stale "Trim" step.
    if (!commits)
        m_editor.timeline().setTrimSnapshot(std::nullopt);
    m_editor.timeline().endTrim();
    if (isVisible()) {
        m_hoverAmount->animateTo(isEmphasized() ? 1 : 0, dsMovementAnimation(DS::Motion::hover));
        relayout();
    }
}

void ClipView::updateTrimSnap(std::optional<double> target)
{
    if (target == m_activeSnapTarget)
        return;
    m_activeSnapTarget = target;
    if (target)
        m_haptics.perform(DSHaptics::Pattern::alignment);
}

QAccessibleInterface* ClipView::createAccessibleInterface()
{
    return new DSAccessibleElement(*this,
        { [] { return clipViewText("Timeline clip"); }, [this] { return QString::fromStdString(accessibilityValue()); },
            [] { return clipViewText("Press Return to select the clip. Press Space to play or pause."); } },
        [this] {
            if (m_callbacks.onSelect)
                m_callbacks.onSelect();
        },
        true);
}

}
