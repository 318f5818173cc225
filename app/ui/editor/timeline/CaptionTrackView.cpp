#include "app/ui/editor/timeline/CaptionTrackView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/model/coding/TimeFormatting.h"
#include "app/render/annotations/TranscriptTypography.h"
#include "app/ui/editor/timeline/CaptionCueBar.h"
#include "app/ui/editor/timeline/CaptionTimingHandle.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessibilityHidden.h"
#include "app/ui/kit/DesignSystem/Components/DSFocusRingVisibility.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidTrackBackground.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSHaptics.h"
#include "app/ui/kit/DesignSystem/DSTabularDigits.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

using Kind = CaptionTrackView::FocusTarget::Kind;

constexpr double backgroundRadius = 16;
constexpr double emptyTextInset = 12;
constexpr double captionFontSize = 11;

// The time badge over a drag: the drafted start and end on a dark capsule. It takes no pointer input and
// is not read out.
class TimeBadge final : public QWidget {
public:
    explicit TimeBadge(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName("captionTrack_timeBadge");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hideFromAccessibility(*this);
        resize(static_cast<int>(CaptionTimingDrag::badgeWidth), static_cast<int>(CaptionTimingDrag::badgeHeight));
        hide();
    }

    QString text;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const double radius = capsule.height() / 2;
        QPainterPath path;
        path.addRoundedRect(capsule, radius, radius);
        painter.fillPath(path, DS::Colors::toQColor(DS::Glass::menuBackground));
        painter.setPen(QPen(DS::Colors::toQColor(DS::Glass::bubbleStroke), 1));
        painter.drawPath(path);
        const QFont font = DS::Typography::value();
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::label)));
        // Digits at one advance, so that the times do not jiggle as the edge moves.
        const double textWidth = DSTabularDigits::width(text, metrics);
        const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
        DSTabularDigits::draw(painter, QPointF((width() - textWidth) / 2, baseline), text, metrics);
    }
};

// The lane read as one group, "Captions", holding its bars.
class CaptionTrackAccessible final : public QAccessibleWidget {
public:
    explicit CaptionTrackAccessible(QWidget& lane)
        : QAccessibleWidget(&lane, QAccessible::Grouping)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return CaptionTrackView::localized("Captions");
        return QAccessibleWidget::text(kind);
    }
};

}

CaptionTrackView::CaptionTrackView(EditorViewModel& viewModel, QWidget* parent, DSHaptics* haptics, DSFocusRingVisibility* focusVisibility)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_haptics(haptics ? *haptics : DSHaptics::shared())
    , m_focusVisibility(focusVisibility ? *focusVisibility : DSFocusRingVisibility::shared())
    , m_laterSync(*this, [this] { sync(); })
{
    DSAccessible::installFactory();
    setObjectName("captionTrack_root");
    m_badge = new TimeBadge(parent ? parent : this);
    auto& session = m_viewModel.captions().transcriptSession();
    m_connections.push_back(m_viewModel.objectWillChange().connect([this](auto&&...) { m_laterSync.schedule(); }));
    m_connections.push_back(session.objectWillChange().connect([this](auto&&...) { m_laterSync.schedule(); }));
    m_connections.push_back(m_focusVisibility.changed().connect([this](bool) { layOutBars(); }));
    refreshCues();
    sync();
}

CaptionTrackView::~CaptionTrackView()
{
    m_isClosing = true;
    m_connections.clear();
    for (auto& [id, bar] : m_bars)
        delete bar;
    m_bars.clear();
    if (m_badge && m_badge->parent() != this)
        delete m_badge.data();
}

void CaptionTrackView::setInputs(Inputs inputs)
{
    if (inputs == m_inputs)
        return;
    m_inputs = inputs;
    layOutBars();
    update();
}

CaptionTimingDrag::Window CaptionTrackView::visibleWindow() const
{
    return { m_inputs.pixelsPerSecond, m_inputs.contentOffsetX, m_inputs.viewportWidth };
}

// Reads what changed since the last look and follows it, then lays the bars out anew.
void CaptionTrackView::sync()
{
    m_laterSync.done();
    followChanges();
    layOutBars();
    update();
}

void CaptionTrackView::followChanges()
{
    const Project& project = *m_viewModel.project;
    const auto& session = m_viewModel.captions().transcriptSession();
    Seen now { project.transcript, project.clips, project.id, *session.selectedCueID, m_viewModel.captions().isCaptionGenerationBusy() };
    const auto before = std::exchange(m_seen, now);
    if (!before)
        return;
    if (now.transcript != before->transcript || now.clips != before->clips || now.projectID != before->projectID)
        refreshCues();
    if (now.selectedCueID != before->selectedCueID) {
        if (m_draft && (!now.selectedCueID || m_draft->cueID != *now.selectedCueID)) {
            m_dragCancelled = true;
            m_draft.reset();
        }
        refreshAdjustability();
    }
    if (now.isGenerationBusy != before->isGenerationBusy) {
        if (now.isGenerationBusy && m_draft) {
            m_dragCancelled = true;
            m_draft.reset();
        }
        refreshAdjustability();
    }
}

void CaptionTrackView::refreshCues()
{
    if (m_draft)
        m_dragCancelled = true;
    m_draft.reset();
    try {
        m_cues = m_viewModel.captions().makeTranscriptCaptionCues();
    } catch (const std::exception& error) {
        // The reason only: the captions' text stays out of the log.
        Log("CaptionTrackView").error("The captions could not be placed on the timeline", { publicField("reason", error.what()) });
        m_cues.clear();
    }
    refreshAdjustability();
}

void CaptionTrackView::refreshAdjustability()
{
    const auto& selected = *m_viewModel.captions().transcriptSession().selectedCueID;
    m_adjustableCueID = selected && m_viewModel.captions().captionTimingBounds(*selected) ? selected : std::nullopt;
}

const TranscriptCaptionCue* CaptionTrackView::cue(const CueID& id) const
{
    const auto found = std::find_if(m_cues.begin(), m_cues.end(), [&](const TranscriptCaptionCue& cue) { return cue.id == id; });
    return found == m_cues.end() ? nullptr : &*found;
}

std::vector<std::size_t> CaptionTrackView::visibleCues() const
{
    return CaptionTimingDrag::visibleCues(m_cues, m_draft, visibleWindow());
}

CaptionTrackView::Span CaptionTrackView::displayedRange(const TranscriptCaptionCue& cue) const
{
    return CaptionTimingDrag::displayedRange(cue, m_draft);
}

bool CaptionTrackView::isKeyboardFocusVisible() const
{
    return m_focusVisibility.isKeyboardFocusVisible();
}

LiquidSpanEdges CaptionTrackView::engagedHandleEdges(const CueID& id) const
{
    LiquidSpanEdges edges;
    if (m_draft && m_draft->cueID == id) {
        edges.leading = m_draft->edge != Edge::trailing;
        edges.trailing = m_draft->edge != Edge::leading;
    }
    if (m_focusedTarget && m_focusedTarget->id == id && isKeyboardFocusVisible()) {
        if (m_focusedTarget->kind == Kind::start)
            edges.leading = true;
        if (m_focusedTarget->kind == Kind::end)
            edges.trailing = true;
    }
    return edges;
}

void CaptionTrackView::layOutBars()
{
    if (m_isClosing)
        return;
    const auto& session = m_viewModel.captions().transcriptSession();
    const auto& selected = *session.selectedCueID;
    const bool isPlaying = *m_viewModel.playback().isPlaying();
    const auto& transcript = m_viewModel.project->transcript;
    const QFont font = TranscriptTypography::font(captionFontSize, QFont::Normal, transcript ? transcript->recognition().language() : std::string_view {});
    const double playhead = m_inputs.displayCurrentTime;

    std::unordered_map<CueID, CaptionCueBar*> kept;
    CaptionCueBar* selectedBar = nullptr;
    std::vector<std::size_t> shown = visibleCues();
    // The bar under a drag holds the pointer's gesture: it stays while it is dragged out of the window.
    if (m_draft) {
        const auto dragged = std::find_if(m_cues.begin(), m_cues.end(), [&](const TranscriptCaptionCue& cue) { return cue.id == m_draft->cueID; });
        const auto index = static_cast<std::size_t>(dragged - m_cues.begin());
        if (dragged != m_cues.end() && std::find(shown.begin(), shown.end(), index) == shown.end())
            shown.push_back(index);
    }
    for (const std::size_t index : shown) {
        const auto& cue = m_cues[index];
        CaptionCueBar::Look look;
        look.range = displayedRange(cue);
        look.geometry = CaptionTimingDrag::barGeometry(look.range, m_inputs.pixelsPerSecond);
        look.isSelected = selected == cue.id;
        const bool playingHere = isPlaying && look.range.start <= playhead && playhead < look.range.end;
        const bool focusRing = m_focusedTarget && m_focusedTarget->kind == Kind::cue && m_focusedTarget->id == cue.id && isKeyboardFocusVisible();
        look.isHovered = m_hoveredCueID == cue.id || playingHere;
        look.isOutlined = focusRing && !look.isSelected;
        look.isEmphasized = look.isSelected || playingHere;
        look.hasHandleRow = look.isSelected && m_adjustableCueID == cue.id;
        look.engagedEdges = engagedHandleEdges(cue.id);
        look.font = font;

        CaptionCueBar* bar = nullptr;
        if (const auto found = m_bars.find(cue.id); found != m_bars.end()) {
            bar = found->second;
            m_bars.erase(found);
        } else {
            bar = new CaptionCueBar(*this, cue);
            bar->show();
        }
        bar->setCue(cue, look);
        kept.emplace(cue.id, bar);
        if (look.isSelected)
            selectedBar = bar;
    }
    // What is left was not visible: its bar goes.
    for (auto& [id, bar] : m_bars)
        delete bar;
    m_bars = std::move(kept);
    if (selectedBar)
        selectedBar->raise();
    placeBadge();
    if (m_focusPending)
        focusTargetWidget();
}

void CaptionTrackView::placeBadge()
{
    auto* badge = static_cast<TimeBadge*>(m_badge.data());
    if (!badge)
        return;
    if (!m_draft) {
        badge->hide();
        return;
    }
    badge->text = timeBadgeText();
    const QPointF centre = timeBadgeCentre();
    const QPointF inParent = badge->parentWidget() == this ? centre : centre + QPointF(pos());
    badge->move(static_cast<int>(std::lround(inParent.x() - CaptionTimingDrag::badgeWidth / 2)),
        static_cast<int>(std::lround(inParent.y() - CaptionTimingDrag::badgeHeight / 2)));
    badge->show();
    badge->raise();
    badge->update();
}

QString CaptionTrackView::timeBadgeText() const
{
    if (!m_draft)
        return {};
    return QString::fromStdString(TimeFormatting::preciseTime(m_draft->start) + " \u2013 " + TimeFormatting::preciseTime(m_draft->end));
}

QPointF CaptionTrackView::timeBadgeCentre() const
{
    if (!m_draft)
        return {};
    return { CaptionTimingDrag::badgeCentreX(*m_draft, visibleWindow()), -CaptionTimingDrag::badgeLift };
}

void CaptionTrackView::moveEvent(QMoveEvent*)
{
    placeBadge();
}

CaptionCueBar* CaptionTrackView::bar(const CueID& id) const
{
    const auto found = m_bars.find(id);
    return found == m_bars.end() ? nullptr : found->second;
}

std::vector<CaptionCueBar*> CaptionTrackView::bars() const
{
    std::vector<CaptionCueBar*> bars;
    for (const std::size_t index : visibleCues()) {
        if (auto* found = bar(m_cues[index].id))
            bars.push_back(found);
    }
    return bars;
}

QString CaptionTrackView::accessibilityValue(const Span& range, bool selected) const
{
    const auto& localizer = Localizer::shared();
    std::string value = fillPlaceholders(localizer.localizedString("%@ to %@"),
        { TimeFormatting::preciseTime(range.start), TimeFormatting::preciseTime(range.end) });
    if (selected)
        value += ", " + localizer.localizedString("Selected");
    return QString::fromStdString(value);
}

QString CaptionTrackView::localized(const char* english)
{
    return QString::fromStdString(Localizer::shared().localizedString(english));
}

QString CaptionTrackView::identifier(const CueID& id)
{
    const auto upper = [](const Uuid& uuid) { return QString::fromStdString(uuid.string()).toUpper(); };
    return "captionTrack_cue_" + upper(id.recognitionID) + "_" + upper(id.captionID) + "_" + upper(id.firstClipID) + "_" + QString::number(id.pieceIndex);
}

void CaptionTrackView::select(const TranscriptCaptionCue& cue)
{
    m_viewModel.captions().selectCaption(cue.captionID, cue.id, true, true);
}

void CaptionTrackView::editText(const TranscriptCaptionCue& cue)
{
    m_viewModel.captions().editCaptionText(cue.captionID, cue.id);
}

void CaptionTrackView::togglePlayPause()
{
    m_viewModel.playback().togglePlayPause();
}

void CaptionTrackView::setHoveredCueID(std::optional<CueID> id)
{
    if (id == m_hoveredCueID)
        return;
    m_hoveredCueID = std::move(id);
    layOutBars();
}

void CaptionTrackView::setFocusedTarget(std::optional<FocusTarget> target)
{
    if (target == m_focusedTarget)
        return;
    m_focusedTarget = std::move(target);
    layOutBars();
}

// Gives the keyboard to the widget of the focused target, once it exists.
void CaptionTrackView::focusTargetWidget()
{
    if (!m_focusedTarget) {
        m_focusPending = false;
        return;
    }
    CaptionCueBar* target = bar(m_focusedTarget->id);
    if (!target)
        return;
    m_focusPending = false;
    QWidget* widget = target;
    if (m_focusedTarget->kind != Kind::cue) {
        widget = target->handle(m_focusedTarget->kind == Kind::start ? Edge::leading : Edge::trailing);
        if (!widget)
            return;
    }
    if (!widget->hasFocus())
        widget->setFocus(Qt::OtherFocusReason);
}

void CaptionTrackView::selectNeighbor(const CueID& id, int direction)
{
    const auto found = std::find_if(m_cues.begin(), m_cues.end(), [&](const TranscriptCaptionCue& cue) { return cue.id == id; });
    if (found == m_cues.end())
        return;
    const auto index = static_cast<std::ptrdiff_t>(found - m_cues.begin()) + direction;
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(m_cues.size()))
        return;
    const TranscriptCaptionCue neighbour = m_cues[static_cast<std::size_t>(index)];
    select(neighbour);
    m_focusedTarget = FocusTarget { Kind::cue, neighbour.id };
    m_focusPending = true;
    focusTargetWidget();
}

void CaptionTrackView::handlePressBegan()
{
    // The end of an earlier gesture may never have come (its handle went with the selection, a dialog
    // took the pointer): this press starts afresh, and what that gesture drafted is not committed.
    m_draft.reset();
    m_dragCancelled = false;
}

void CaptionTrackView::updateDrag(const TranscriptCaptionCue& dragged, Edge edge, double translation)
{
    if (m_dragCancelled || !std::isfinite(translation))
        return;
    if (!m_draft) {
        if (!(m_inputs.pixelsPerSecond > 0))
            return;
        const auto bounds = m_viewModel.captions().captionTimingBounds(dragged.id);
        if (!bounds)
            return;
        m_viewModel.playback().pause();
        m_focusedTarget = FocusTarget { edge == Edge::whole ? Kind::cue : edge == Edge::trailing ? Kind::end : Kind::start, dragged.id };
        m_focusPending = true;
        m_draft = DragDraft { dragged.id, dragged.displayRange, *bounds, edge, m_inputs.pixelsPerSecond,
            CaptionTimingDrag::snapTargets(m_cues, dragged.id, m_inputs.displayCurrentTime), dragged.displayRange.start(),
            dragged.displayRange.end(), std::nullopt };
    }
    if (!(m_draft->cueID == dragged.id) || m_draft->edge != edge)
        return;
    switch (CaptionTimingDrag::move(*m_draft, translation)) {
    case CaptionTimingDrag::Movement::cancelled:
        m_dragCancelled = true;
        m_draft.reset();
        break;
    case CaptionTimingDrag::Movement::snappedAnew:
        m_haptics.perform(DSHaptics::Pattern::alignment);
        break;
    case CaptionTimingDrag::Movement::moved:
    case CaptionTimingDrag::Movement::ignored:
        break;
    }
    layOutBars();
}

void CaptionTrackView::finishDrag()
{
    if (auto finished = std::exchange(m_draft, std::nullopt)) {
        layOutBars();
        try {
            const auto cues = m_viewModel.captions().makeTranscriptCaptionCues();
            const auto current = std::find_if(cues.begin(), cues.end(), [&](const TranscriptCaptionCue& cue) { return cue.id == finished->cueID; });
            const bool unchangedMeanwhile = current != cues.end() && current->displayRange == finished->original;
            const bool moved = finished->start != finished->original.start() || finished->end != finished->original.end();
            if (unchangedMeanwhile && moved)
                m_viewModel.captions().setCaptionDisplayTiming(finished->cueID, finished->start, finished->end);
        } catch (const std::exception& error) {
            Log("CaptionTrackView").error("The caption's timing was not changed", { publicField("reason", error.what()) });
        }
    }
    m_dragCancelled = false;
}

void CaptionTrackView::cancelDrag()
{
    if (!m_draft)
        return;
    m_dragCancelled = true;
    m_draft.reset();
    layOutBars();
}

void CaptionTrackView::abandonGesture()
{
    if (m_isClosing)
        return;
    m_draft.reset();
    m_dragCancelled = false;
    layOutBars();
}

void CaptionTrackView::nudge(const TranscriptCaptionCue& nudged, Edge edge, double delta)
{
    const auto bounds = m_viewModel.captions().captionTimingBounds(nudged.id);
    if (!bounds)
        return;
    m_viewModel.playback().pause();
    if (const auto moved = CaptionTimingDrag::nudged(nudged.displayRange, *bounds, edge, delta))
        m_viewModel.captions().setCaptionDisplayTiming(nudged.id, moved->start, moved->end);
}

void CaptionTrackView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    LiquidTrackBackground { backgroundRadius, false }.paint(painter, QRectF(rect()));
    if (!m_cues.empty())
        return;
    painter.setFont(DS::Typography::caption());
    painter.setPen(DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::secondaryLabel)));
    const double left = m_inputs.contentOffsetX + emptyTextInset;
    painter.drawText(QRectF(left, 0, std::max(width() - left, 0.0), height()), Qt::AlignLeft | Qt::AlignVCenter, CaptionTrackView::localized("No captions yet"));
}

void CaptionTrackView::showEvent(QShowEvent*)
{
    if (m_watchedWindow != window()) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    refreshCues();
    sync();
}

void CaptionTrackView::hideEvent(QHideEvent*)
{
    m_draft.reset();
    if (m_badge)
        m_badge->hide();
}

// A window that stops being active (a dialog over it) takes the pointer from a drag: it is cancelled,
// uncommitted, and the rest of its gesture ignored.
bool CaptionTrackView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowDeactivate))
        cancelDrag();
    return QWidget::eventFilter(watched, event);
}

QAccessibleInterface* CaptionTrackView::createAccessibleInterface()
{
    return new CaptionTrackAccessible(*this);
}

}
