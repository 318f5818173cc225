#include "app/ui/editor/timeline/ClipTrackRow.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/zoom/EditorZoom.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/ui/editor/timeline/ClipSpeedMenu.h"
#include "app/ui/editor/timeline/ClipView.h"
#include "app/ui/kit/DesignSystem/Components/DestructiveMenuItemStyle.h"
#include "app/ui/editor/timeline/SplitModeCursorModifier.h"
#include "app/ui/editor/timeline/SplitModeToggle.h"
#include "app/ui/editor/timeline/TimelineCutLine.h"
#include "app/ui/editor/timeline/TimelineSplitTargets.h"
#include "app/ui/editor/timeline/TimelineTrackBackground.h"
#include "app/ui/editor/timeline/TimelineView.h"
#include "app/ui/kit/DesignSystem/Components/DSPresentationEffect.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "app/ui/kit/Utilities/PointerDragGesture.h"
#include "app/ui/kit/Utilities/SnapTargets.h"
#include "platform/text/Localizer.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace kestrovane {

namespace {

QString trackText(const char* text) { return QString::fromStdString(Localizer::shared().localizedString(text)); }

QColor accentAt(double opacity)
{
    return DS::Colors::toQColor(DS::Colors::withOpacity(DS::Colors::resolveForDarkAppearance(DS::Colors::System::controlAccent), opacity));
}

QColor activeFillAt(double opacity) { return DS::Colors::toQColor(DS::Colors::withOpacity(DS::Glass::Surface::activeFill, opacity)); }

int pointsUp(double points) { return static_cast<int>(std::ceil(points)); }

const Clip* clipWithID(const std::vector<Clip>& clips, const Uuid& id)
{
    const auto found = std::find_if(clips.begin(), clips.end(), [&](const Clip& clip) { return clip.id == id; });
    return found == clips.end() ? nullptr : &*found;
}

// The split-mode tint over the track, and over it the highlight of the clip a click would split.
class ClipTrackSplitTint final : public QWidget {
public:
    explicit ClipTrackSplitTint(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName("timeline_splitModeIndicator");
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setHighlight(std::optional<QRectF> highlight)
    {
        if (highlight == m_highlight)
            return;
        m_highlight = highlight;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const double radius = ClipTrackRow::cornerRadius;
        painter.setBrush(activeFillAt(0.68));
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        if (!m_highlight)
            return;
        painter.setBrush(accentAt(0.15));
        painter.drawRoundedRect(*m_highlight, radius, radius);
        painter.setBrush(activeFillAt(0.22));
        painter.drawRoundedRect(*m_highlight, radius, radius);
    }

private:
    std::optional<QRectF> m_highlight;
};


}

bool ClipTrackRow::isTrimmed(const Clip& clip)
{
    return clip.sourceStart > clip.availableStart + 0.0001 || clip.sourceEnd < clip.availableEnd - 0.0001;
}

ClipTrackRow::ClipTrackRow(TimelineView& timeline, EditorViewModel& editor, QWidget* parent)
    : QWidget(parent)
    , m_timeline(timeline)
    , m_editor(editor)
    , m_reduceMotion([] { return MotionPreferences::shared().reduceMotion(); })
{
    setObjectName("timeline_clipTrackRow");
    m_background = new TimelineTrackBackground([this](bool hovered) {
        m_timeline.setClipTrackHovering(hovered);
        m_background->setHovered(hovered);
    }, this);
    m_background->installEventFilter(this);
    m_barsLayer = new QWidget(this);
    m_barsLayer->setObjectName("timeline_clipBars");
    m_tint = new ClipTrackSplitTint(this);
    m_cutLine = new TimelineCutLineView("timeline_splitModeCutLine", this);
    m_splitInput = new QWidget(this);
    m_splitInput->setObjectName("timeline_splitModeInput");
    m_splitInput->installEventFilter(this);
    m_splitCursor = new SplitModeCursorModifier(*m_splitInput);
    m_splitDrag = std::make_unique<PointerDragGesture>(*m_splitInput, PointerDragGesture::Handlers {
        .changed = [this](QPointF location, QPointF) { splitDragChanged(location.x()); },
        .ended = [this] { splitDragEnded(); },
    });
    for (QWidget* layer : { m_tint, static_cast<QWidget*>(m_cutLine), m_splitInput })
        layer->hide();
}

ClipTrackRow::~ClipTrackRow() { m_splitDrag->end(); }

void ClipTrackRow::setReduceMotion(std::function<bool()> reduceMotion) { m_reduceMotion = std::move(reduceMotion); }

void ClipTrackRow::setHaptics(DSHaptics* haptics)
{
    m_haptics = haptics;
    for (auto& [id, bar] : m_bars)
        delete bar.view;
    m_bars.clear();
    m_order.clear();
    syncBars();
}

double ClipTrackRow::trackTop() const { return ClipView::hintLift; }

void ClipTrackRow::sync()
{
    const auto& metrics = m_timeline.metrics();
    const int top = static_cast<int>(trackTop());
    const int trackHeight = pointsUp(m_timeline.configuration().trackHeight);
    m_background->setGeometry(0, top, width(), trackHeight);
    m_background->setHovered(m_timeline.isClipTrackHovering());
    m_barsLayer->setGeometry(0, 0, pointsUp(metrics.contentWidth), top + trackHeight);
    syncBars();
    syncSplitOverlay();
}

void ClipTrackRow::syncBars()
{
    const auto& clips = m_editor.project->clips;
    std::vector<Uuid> order;
    order.reserve(clips.size());
    for (const Clip& clip : clips)
        order.push_back(clip.id);
    if (order != m_order) {
        const std::unordered_set<Uuid> present(order.begin(), order.end());
        for (auto it = m_bars.begin(); it != m_bars.end();) {
            if (!present.contains(it->first)) {
                removeBar(it->second);
                it = m_bars.erase(it);
            } else {
                ++it;
            }
        }
        for (const Clip& clip : clips)
            if (!m_bars.contains(clip.id))
                m_bars.emplace(clip.id, makeBar(clip));
        m_order = std::move(order);
        for (const Uuid& id : m_order)
            m_bars.at(id).view->show();
    }
    const auto& metrics = m_timeline.metrics();
    const double p = metrics.pixelsPerSecond;
    const auto& selected = *m_editor.timeline().selectedClipId();
    const bool isPlaying = *m_editor.playback().isPlaying();
    auto targets = std::make_shared<const SnapTargets>(m_timeline.clipSnapTargets(metrics.playheadTime));
    if (!m_snapTargets || *m_snapTargets != *targets)
        m_snapTargets = std::move(targets);
    for (std::size_t index = 0; index < clips.size(); ++index) {
        const Clip& clip = clips[index];
        const double threshold = 7 / p * std::max(clip.speedMultiplier, Clip::minimumEffectiveSpeed);
        const ClipTrimRules::ClipSnapTargets snapTargets { m_snapTargets, { TimelineSplitTargets::ownTargetsPosition(index, isPlaying), 2 } };
        m_bars.at(clip.id).view->setInputs({ clip, selected == clip.id, p, snapTargets, std::isfinite(threshold) ? threshold : 0 });
    }
    layOutBars();
}

void ClipTrackRow::layOutBars()
{
    const int barsHeight = static_cast<int>(trackTop() + std::ceil(m_timeline.configuration().trackHeight));
    double x = 0;
    for (const Uuid& id : m_order) {
        ClipView* view = m_bars.at(id).view;
        view->setGeometry(static_cast<int>(std::lround(x)), 0, view->width(), barsHeight);
        x += view->layoutWidth();
    }
}

ClipTrackRow::Bar ClipTrackRow::makeBar(const Clip& clip)
{
    const Uuid id = clip.id;
    auto* view = new ClipView({ clip, false, m_timeline.metrics().pixelsPerSecond, {}, 0 }, m_editor,
        { [this, id] { selectClip(id); }, [this] { m_editor.timeline().setTrimSnapshot(m_editor.timeline().captureClipsSnapshot()); },
            [this, id](double t) { m_editor.timeline().trimClipStart(id, t); },
            [this, id](double t) { m_editor.timeline().trimClipEnd(id, t); } },
        m_barsLayer, m_haptics);
    view->installEventFilter(this);
    Bar bar { view, new DSPresentationEffect(*view), nullptr };
    view->setGraphicsEffect(bar.effect);
    const bool reduceMotion = m_reduceMotion();
    const auto transition = dsMovementTransition(insertionScale, { 0.5, 0.5 }, reduceMotion);
    auto* effect = bar.effect;
    bar.birth = new DSMovementAnimator(0, [effect, transition](double progress) {
        effect->setPresentation({ .opacity = progress, .scale = transition.scale + (1 - transition.scale) * progress, .anchor = transition.anchor });
    }, view);
    effect->setPresentation({ .opacity = 0, .scale = transition.scale, .anchor = transition.anchor });
    // Bars of a row not yet on screen are simply there; a change of the shown clips animates.
    bar.birth->animateTo(1, isVisible() ? std::optional(DS::Glass::Motion::birth) : std::nullopt);
    return bar;
}

// A bar mid-trim goes at once, ending its trim; any other fades out without taking input.
void ClipTrackRow::removeBar(Bar bar)
{
    ClipView* view = bar.view;
    view->removeEventFilter(this);
    if (view->isTrimming()) {
        delete view;
        return;
    }
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->setFocusPolicy(Qt::NoFocus);
    if (view->hasFocus())
        view->clearFocus();
    m_leaving.push_back(bar);
    auto* effect = bar.effect;
    const double startOpacity = effect->presentation().opacity;
    auto* fade = new DSMovementAnimator(startOpacity, [effect](double opacity) {
        auto presentation = effect->presentation();
        presentation.opacity = opacity;
        effect->setPresentation(presentation);
    }, view);
    delete bar.birth;
    fade->animateTo(0, DS::Glass::Motion::dissolve);
    // The bar goes when its fade is over, on a timer of its own so that it never lingers.
    const int fadeMilliseconds = static_cast<int>(std::ceil(DS::Glass::Motion::dissolve.duration * 1000));
    QTimer::singleShot(fadeMilliseconds, view, [this, view] {
        std::erase_if(m_leaving, [view](const Bar& leaving) { return leaving.view == view; });
        view->deleteLater();
    });
}

std::vector<ClipView*> ClipTrackRow::bars() const
{
    std::vector<ClipView*> views;
    for (const Uuid& id : m_order)
        views.push_back(m_bars.at(id).view);
    return views;
}

ClipView* ClipTrackRow::bar(const Uuid& clipID) const
{
    const auto found = m_bars.find(clipID);
    return found == m_bars.end() ? nullptr : found->second.view;
}

DSPresentationEffect* ClipTrackRow::barEffect(const ClipView* view) const
{
    for (const auto& [id, bar] : m_bars)
        if (bar.view == view)
            return bar.effect;
    for (const Bar& bar : m_leaving)
        if (bar.view == view)
            return bar.effect;
    return nullptr;
}

void ClipTrackRow::selectClip(const Uuid& id)
{
    const Clip* clip = clipWithID(m_editor.project->clips, id);
    if (!clip)
        return;
    const double speed = clip->speedMultiplier;
    m_editor.timeline().selectedClipId().set(id);
    m_editor.annotations().clearVideoAnnotationChipSelectionOnSelection(*m_editor.timeline().selectedClipId());
    m_editor.timeline().selectedSpeed().set(speed);
    m_editor.zoom().selectedZoomSpanId().set(std::nullopt);
    m_editor.annotations().selectAnnotation(std::nullopt, std::nullopt);
}

void ClipTrackRow::syncSplitOverlay()
{
    const bool splitMode = *m_editor.timeline().isSplitModeEnabled();
    const auto& metrics = m_timeline.metrics();
    const int top = static_cast<int>(trackTop());
    const int trackHeight = pointsUp(m_timeline.configuration().trackHeight);
    const auto& target = m_timeline.clipSplitTarget();
    m_tint->setGeometry(0, top, width(), trackHeight);
    static_cast<ClipTrackSplitTint*>(m_tint)->setHighlight(
        target ? std::optional(QRectF(target->x, 0, target->width, trackHeight)) : std::nullopt);
    m_tint->setVisible(splitMode);
    if (target) {
        m_cutLine->place(target->cutX, devicePixelRatioF(), top, trackHeight);
    }
    m_cutLine->setVisible(splitMode && target.has_value());
    m_splitInput->setGeometry(0, top, pointsUp(metrics.contentWidth), trackHeight);
    m_splitInput->setVisible(splitMode);
    m_tint->raise();
    m_cutLine->raise();
    m_splitInput->raise();
    m_splitCursor->setEnabled(splitMode && target.has_value());
}

std::optional<double> ClipTrackRow::clampedX(double x) const
{
    const double w = m_timeline.metrics().contentWidth;
    if (!std::isfinite(x) || !std::isfinite(w))
        return std::nullopt;
    return std::clamp(x, 0.0, std::max(w, 0.0));
}

void ClipTrackRow::splitHover(double x)
{
    if (!std::isfinite(x))
        return;
    m_timeline.updateClipSplitTarget(x, m_timeline.metrics().pixelsPerSecond);
    syncSplitOverlay();
}

void ClipTrackRow::splitHoverEnded()
{
    m_timeline.setClipSplitTarget(std::nullopt);
    m_timeline.clearScrubTooltipState();
    syncSplitOverlay();
}

void ClipTrackRow::splitDragChanged(double x)
{
    m_lastSplitDragX = clampedX(x);
    if (m_lastSplitDragX)
        m_timeline.updateClipSplitTarget(*m_lastSplitDragX, m_timeline.metrics().pixelsPerSecond);
    syncSplitOverlay();
}

// Only a release splits: a drag taken away (a lost grab, a hidden row) ends without cutting.
void ClipTrackRow::splitDragEnded()
{
    m_timeline.clearScrubTooltipState();
    const auto x = std::exchange(m_lastSplitDragX, std::nullopt);
    const auto target = x ? m_timeline.clipSplitTargetAt(*x, m_timeline.metrics().pixelsPerSecond) : std::nullopt;
    const bool splits = target && m_splitDrag->isEndingByRelease();
    m_timeline.setClipSplitTarget(std::nullopt);
    if (splits)
        m_editor.timeline().split(target->time);
    syncSplitOverlay();
}

void ClipTrackRow::toggleSplitMode()
{
    kestrovane::toggleSplitMode(m_editor);
}

std::unique_ptr<QMenu> ClipTrackRow::makeTrackMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName("timeline_clipTrackMenu");
    QAction* split = menu->addAction(trackText("Split Mode"), this, [this] { toggleSplitMode(); });
    split->setObjectName("timelineTrack_splitMode");
    return menu;
}

std::unique_ptr<QMenu> ClipTrackRow::makeClipMenu(const Uuid& clipID)
{
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName("timelineClip_menu");
    const auto& clips = m_editor.project->clips;
    const Clip* clip = clipWithID(clips, clipID);
    const auto exists = [this, clipID] { return clipWithID(m_editor.project->clips, clipID) != nullptr; };

    QAction* reset = menu->addAction(trackText("Reset Trim"), this, [this, clipID, exists] {
        if (exists())
            m_editor.timeline().resetClipTrim(clipID);
    });
    reset->setObjectName("timelineClip_resetTrim");
    reset->setEnabled(clip && isTrimmed(*clip));

    QAction* split = menu->addAction(trackText("Split Mode"), this, [this] { toggleSplitMode(); });
    split->setObjectName("timelineClip_splitMode");

    QMenu* speeds = ClipSpeedMenu::make(clip ? clip->speedMultiplier : 1, [this, clipID, exists](double speed) {
        if (exists())
            m_editor.timeline().setClipSpeed(clipID, speed);
    }, menu.get());
    menu->addMenu(speeds);
    speeds->setEnabled(clip != nullptr);
    menu->addSeparator();

    const QString deleteText = trackText("Delete Clip");
    QAction* remove = menu->addAction(deleteText, this, [this, clipID, exists] {
        if (!exists() || m_editor.project->clips.size() < 2)
            return;
        m_editor.timeline().selectClip(clipID);
        m_editor.timeline().deleteSelectedClip();
    });
    remove->setObjectName("timelineClip_deleteClip");
    remove->setEnabled(clip && clips.size() >= 2);
    auto* style = new DestructiveMenuItemStyle({ deleteText });
    style->setParent(menu.get());
    menu->setStyle(style);
    return menu;
}

bool ClipTrackRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_splitInput) {
        if (event->type() == QEvent::MouseMove && static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
            splitHover(static_cast<QMouseEvent*>(event)->position().x());
        else if (event->type() == QEvent::Leave)
            splitHoverEnded();
        return false;
    }
    if (event->type() == QEvent::ContextMenu) {
        const QPoint at = static_cast<QContextMenuEvent*>(event)->globalPos();
        std::unique_ptr<QMenu> menu;
        if (watched == m_background)
            menu = makeTrackMenu();
        for (const auto& [id, bar] : m_bars)
            if (watched == bar.view)
                menu = makeClipMenu(id);
        if (!menu)
            return false;
        menu->exec(at);
        return true;
    }
    if (event->type() == QEvent::Resize && watched != m_background)
        layOutBars();
    return false;
}

}
