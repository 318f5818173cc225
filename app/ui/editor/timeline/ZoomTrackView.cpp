#include "app/ui/editor/timeline/ZoomTrackView.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/zoom/EditorZoom.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/ui/editor/timeline/SplitModeCursorModifier.h"
#include "app/ui/editor/timeline/TimelineCutLine.h"
#include "app/ui/editor/timeline/TimelineScrubBubble.h"
#include "app/ui/kit/Utilities/PointerDragGesture.h"
#include "app/ui/kit/DesignSystem/Components/DSFocusRingVisibility.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSpanCaption.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSpanChrome.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSpanChromeMotion.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidTrackBackground.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSSymbol.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

// More spans than this coming or going at once (an analysis, Remove All of many) show or go at once.
constexpr std::size_t fadedChangeLimit = 16;

QColor addPreviewBadgeFill()
{
    const RGBAColor wash = DS::Colors::mix(DS::Colors::System::controlBackground, DS::Colors::accent(), 0.01);
    return DS::Colors::toQColor(DS::Colors::withOpacity(DS::Colors::mix(wash, DS::Colors::white(), 0.035), 0.95));
}

}

ZoomTrackView::ZoomTrackView(EditorViewModel& viewModel, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_laterSync(*this, [this] { sync(); })
{
    setObjectName("zoomTrack_root");
    setAccessibleName(QString::fromStdString(Localizer::shared().localizedString("Zoom track")));
    setAccessibleDescription(QString::fromStdString(Localizer::shared().localizedString("Click the track to add a zoom region.")));
    DSAccessible::installFactory();
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    // Right clicks open the span menus from the press itself; no second menu comes from the release.
    setContextMenuPolicy(Qt::PreventContextMenu);
    m_tracker = std::make_unique<ZoomPressTracker>(m_index, trackerCallbacks());
    m_cutLine = new TimelineCutLineView("zoomTrack_splitModeCutLine", this);
    m_cutLine->hide();
    m_splitLayer = new QWidget(this);
    m_splitLayer->setObjectName("zoomTrack_splitModeInput");
    m_splitLayer->setMouseTracking(true);
    m_splitLayer->installEventFilter(this);
    m_splitLayer->hide();
    m_splitCursor = new SplitModeCursorModifier(*m_splitLayer);
    m_splitDrag = std::make_unique<PointerDragGesture>(*m_splitLayer, PointerDragGesture::Handlers {
        .changed = [this](QPointF location, QPointF) { splitDragChanged(location.x()); },
        .ended = [this] { splitDragEnded(); },
    });
    m_trackHover = new DSMovementAnimator(0, [this](double) { update(); }, this);
    m_previewPresence = new DSMovementAnimator(0, [this](double) { update(); }, this);
    m_connections.push_back(editor().objectWillChange().connect([this](auto&&...) { m_laterSync.schedule(); }));
    m_connections.push_back(DSFocusRingVisibility::shared().changed().connect([this](bool) { sync(); }));
    sync();
}

// A drag still live ends while the editor can still take its last steps.
ZoomTrackView::~ZoomTrackView()
{
    m_connections.clear();
    m_tracker->grabLost();
    m_splitDrag->end();
    delete m_splitLabel.data();
}

void ZoomTrackView::setInputs(Inputs inputs)
{
    if (inputs == m_inputs)
        return;
    m_inputs = std::move(inputs);
    sync();
}

std::vector<RenderedZoomSpan> ZoomTrackView::renderedSpans() const
{
    return ZoomTrackLayout::renderedSpans(editor().project->zoomSpans, m_inputs.clips, m_inputs.pixelsPerSecond,
        m_configuration.minimumSpanWidth);
}

std::optional<ZoomAddPreview> ZoomTrackView::preview(std::optional<double> x) const
{
    if (*editor().timeline().isSplitModeEnabled())
        return std::nullopt;
    return ZoomTrackLayout::preview(x, editor().project->zoomSpans, m_inputs.clips, m_inputs.pixelsPerSecond, m_configuration.minimumSpanWidth,
        m_configuration.defaultZoomDuration);
}

bool ZoomTrackView::spansAreInteractive() const { return !*editor().timeline().isSplitModeEnabled(); }

bool ZoomTrackView::showsFocus(const Uuid& id) const
{
    return m_focusedSpanId == id && hasFocus() && DSFocusRingVisibility::shared().isKeyboardFocusVisible();
}

void ZoomTrackView::sync()
{
    m_laterSync.done();
    const auto spans = renderedSpans();
    m_index.configure(spans, *editor().zoom().selectedZoomSpanId(), m_configuration.edgeHitWidth, m_configuration.dragThreshold);
    if (!spansAreInteractive()) {
        // Split mode takes the pointer: a press in flight ends, the hover goes.
        m_tracker->grabLost();
        m_hoverTrackX.reset();
        m_hoveredSpanId.reset();
    }
    if (m_focusedSpanId && std::none_of(spans.begin(), spans.end(), [&](const auto& span) { return span.id == *m_focusedSpanId; }))
        focusSpan(std::nullopt);
    syncFocusPolicy();
    syncLooks(spans);
    syncSplitLayer();

    const auto shown = preview();
    if (shown) {
        m_shownPreview = shown;
        m_previewPresence->animateTo(1, DS::Glass::Motion::hoverIn);
    } else {
        m_previewPresence->animateTo(0, DS::Glass::Motion::hoverOut);
    }
    m_trackHover->animateTo(m_hoverTrackX ? 1 : 0, DS::Glass::Motion::hover);
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent change(this, trackAccessibilityValue());
        QAccessible::updateAccessibility(&change);
    }
}

void ZoomTrackView::syncFocusPolicy()
{
    const bool interactive = spansAreInteractive();
    setFocusPolicy(interactive && !editor().project->zoomSpans.empty() ? Qt::TabFocus : Qt::NoFocus);
    if (!interactive && hasFocus())
        clearFocus();
}

// Each span's looks follow its flags; an added span fades in, a removed one fades out and then goes (a
// change of many spans at once, such as a new analysis, shows at once). A span keeps no animation of its
// own until its looks first change, so a great many spans at rest cost no more than their entry.
void ZoomTrackView::syncLooks(const std::vector<RenderedZoomSpan>& spans)
{
    const Uuid* selected = editor().zoom().selectedZoomSpanId()->has_value() ? &**editor().zoom().selectedZoomSpanId() : nullptr;
    const auto chromeOf = [&](const RenderedZoomSpan& span) {
        LiquidSpanChrome chrome;
        chrome.isSelected = selected && *selected == span.id;
        chrome.isHovered = m_hoveredSpanId == span.id || showsFocus(span.id);
        chrome.isGrabbed = m_draggingSpanId == span.id;
        return chrome;
    };
    std::unordered_map<Uuid, const RenderedZoomSpan*> current;
    current.reserve(spans.size());
    for (const auto& span : spans)
        current.emplace(span.id, &span);
    std::unordered_map<Uuid, const RenderedZoomSpan*> last;
    std::size_t removed = 0;
    for (const auto& [id, look] : m_looks)
        removed += current.contains(id) ? 0 : 1;
    const bool fadesOut = removed <= fadedChangeLimit && isVisible();
    for (auto it = m_looks.begin(); it != m_looks.end();) {
        if (current.contains(it->first)) {
            ++it;
            continue;
        }
        delete it->second.motion;
        if (!fadesOut) {
            delete it->second.presence;
            it = m_looks.erase(it);
            continue;
        }
        if (last.empty())
            for (const auto& item : m_lastSpans)
                last.emplace(item.id, &item);
        auto* presence = it->second.presence ? it->second.presence : new DSMovementAnimator(1, [this](double) { update(); }, this);
        // It fades out where it was last drawn.
        RenderedZoomSpan gone;
        gone.id = it->first;
        if (const auto found = last.find(it->first); found != last.end())
            gone = *found->second;
        it = m_looks.erase(it);
        m_leaving.push_back({ gone, presence });
        presence->animateTo(0, DS::Glass::Motion::dissolve);
        const int milliseconds = static_cast<int>(std::ceil(DS::Glass::Motion::dissolve.duration * 1000));
        QTimer::singleShot(milliseconds, presence, [this, presence] {
            std::erase_if(m_leaving, [presence](const LeavingSpan& leaving) { return leaving.presence == presence; });
            presence->deleteLater();
            update();
        });
    }
    std::size_t adding = 0;
    for (const auto& [id, span] : current)
        adding += m_looks.contains(id) ? 0 : 1;
    const bool fadesIn = adding <= fadedChangeLimit && isVisible();
    for (const auto& span : spans) {
        const auto chrome = chromeOf(span);
        auto [found, isNew] = m_looks.try_emplace(span.id);
        SpanLook& look = found->second;
        // Spans of a lane not yet on screen are simply there; a span added later fades in.
        if (isNew && fadesIn) {
            look.presence = new DSMovementAnimator(0, [this](double) { update(); }, this);
            look.presence->animateTo(1, DS::Glass::Motion::hoverIn);
        }
        if (!look.motion && chrome.amounts() == LiquidSpanChromeAmounts {})
            continue;
        // A span that leaves its rest while shown animates from rest; one off screen simply takes its looks.
        if (!look.motion)
            look.motion = new LiquidSpanChromeMotion(isVisible() ? LiquidSpanChrome {} : chrome, [this] { update(); }, this);
        look.motion->follow(chrome);
    }
    m_lastSpans = spans;
}

void ZoomTrackView::updateHoverTrackX(std::optional<double> x)
{
    if (!ZoomTrackLayout::hoverChanges(m_hoverTrackX, x))
        return;
    m_hoverTrackX = x;
    sync();
}

void ZoomTrackView::updateHoveredSpanID(std::optional<Uuid> id)
{
    if (id == m_hoveredSpanId)
        return;
    m_hoveredSpanId = id;
    sync();
}

void ZoomTrackView::select(const Uuid& id)
{
    editor().zoom().selectedZoomSpanId().set(id);
    editor().timeline().selectedClipId().set(std::nullopt);
    editor().annotations().selectAnnotation(std::nullopt, std::nullopt);
}

void ZoomTrackView::clearSelection()
{
    editor().zoom().selectedZoomSpanId().set(std::nullopt);
    editor().timeline().selectedClipId().set(std::nullopt);
    editor().annotations().selectAnnotation(std::nullopt, std::nullopt);
}

void ZoomTrackView::onTrackClick(double x)
{
    if (const auto proposed = preview(x))
        editor().zoom().addZoomSpan(proposed->startTime, proposed->endTime - proposed->startTime);
    else
        clearSelection();
    m_hoverTrackX.reset();
    sync();
}

std::optional<RenderedZoomSpan> ZoomTrackView::topmostSpan(double x) const
{
    const auto spans = renderedSpans();
    const auto selected = *editor().zoom().selectedZoomSpanId();
    const auto isRaised = [&](const RenderedZoomSpan& span) {
        return selected == span.id || m_hoveredSpanId == span.id || showsFocus(span.id);
    };
    const auto contains = [x](const RenderedZoomSpan& span) { return span.x <= x && x <= span.x + span.width; };
    // Drawn last lies on top: the raised spans in list order after the others.
    for (const bool raised : { true, false })
        for (auto it = spans.rbegin(); it != spans.rend(); ++it)
            if (isRaised(*it) == raised && contains(*it))
                return *it;
    return std::nullopt;
}

QString ZoomTrackView::trackAccessibilityValue() const
{
    return QString::fromStdString(ZoomTrackLayout::trackAccessibilityValue(editor().project->zoomSpans.size(), Localizer::shared()));
}

QString ZoomTrackView::spanAccessibilityValue(const RenderedZoomSpan& span, bool isSelected) const
{
    return QString::fromStdString(ZoomTrackLayout::spanAccessibilityValue(span, isSelected, Localizer::shared()));
}

void ZoomTrackView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    LiquidTrackBackground { cornerRadius, m_hoverTrackX.has_value() }.paint(painter, QRectF(rect()), m_trackHover->value());
    paintPreview(painter);

    // Only what the visible part of the lane shows is drawn; raised spans lie over the others.
    const QRectF exposed = QRectF(event->rect()).adjusted(-16, 0, 16, 0);
    const auto spans = renderedSpans();
    const auto selected = *editor().zoom().selectedZoomSpanId();
    for (const auto& leaving : m_leaving)
        if (exposed.intersects(QRectF(leaving.span.x, 0, std::max(leaving.span.width, 1.0), height())))
            paintSpan(painter, leaving.span, leaving.presence->value());
    for (const bool raised : { false, true }) {
        for (const auto& span : spans) {
            const bool isRaised = selected == span.id || m_hoveredSpanId == span.id || showsFocus(span.id);
            if (isRaised != raised || !exposed.intersects(QRectF(span.x, 0, span.width, height())))
                continue;
            const auto look = m_looks.find(span.id);
            const bool fades = look != m_looks.end() && look->second.presence;
            paintSpan(painter, span, fades ? look->second.presence->value() : 1.0);
        }
    }
    paintSplitTarget(painter);
}

void ZoomTrackView::paintPreview(QPainter& painter) const
{
    const double presence = m_previewPresence->value();
    if (!m_shownPreview || presence <= 0)
        return;
    const QRectF box(m_shownPreview->x, 0, m_shownPreview->width, height());
    painter.save();
    painter.setOpacity(std::clamp(presence, 0.0, 1.0));
    const QPainterPath shape = DSShapes::roundedRectangle(box, cornerRadius);
    painter.fillPath(shape, DS::Colors::toQColor(DS::Glass::Surface::activeFill));
    const double lineWidth = 1.25;
    QPen dashes(DS::Colors::toQColor(DS::Colors::withOpacity(DS::Glass::Surface::activeBorder, 0.82)), lineWidth, Qt::CustomDashLine, Qt::FlatCap,
        Qt::MiterJoin);
    dashes.setMiterLimit(10);
    // Qt counts dashes in line widths.
    dashes.setDashPattern({ 5 / lineWidth, 4 / lineWidth });
    dashes.setDashOffset(0);
    painter.strokePath(shape, dashes);

    const QFont badgeFont = DS::Typography::badge();
    const double side = badgeFont.pixelSize() > 0 ? badgeFont.pixelSize() : 11;
    const double diameter = side + 2 * m_configuration.addPreviewBadgePadding;
    const QRectF badge(box.center().x() - diameter / 2, box.center().y() - diameter / 2, diameter, diameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(addPreviewBadgeFill());
    painter.drawEllipse(badge);
    const double ring = m_configuration.addPreviewIconStrokeWidth;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(DS::Colors::toQColor(DS::Colors::withOpacity(DS::Glass::Surface::activeBorder, 0.35)), ring));
    painter.drawEllipse(badge.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap plus = DSSymbol::pixmap("plus", static_cast<int>(side), DS::Colors::resolved(DS::Colors::System::label), ratio);
    painter.drawPixmap(QPointF(badge.center().x() - side / 2, badge.center().y() - side / 2), plus);
    painter.restore();
}

void ZoomTrackView::paintSpan(QPainter& painter, const RenderedZoomSpan& span, double presence) const
{
    if (presence <= 0)
        return;
    const auto selected = *editor().zoom().selectedZoomSpanId();
    const bool isSelected = selected == span.id;
    LiquidSpanChrome chrome { .width = span.width, .radius = cornerRadius, .restFill = ZoomTrackLayout::restFill(span.zoomLevel),
        .isSelected = isSelected, .isHovered = m_hoveredSpanId == span.id || showsFocus(span.id), .isGrabbed = m_draggingSpanId == span.id,
        .showsHandles = ZoomTrackLayout::showsHandles(span.width) };
    if (ZoomTrackLayout::showsCaption(span.width)) {
        const LiquidSpanCaption caption { "plus.magnifyingglass", QString::fromStdString(ZoomTrackLayout::zoomLevelCaption(span.zoomLevel)),
            isSelected, LiquidSpanCaption::Placement::centered, DS::Typography::caption() };
        chrome.content = [caption](QPainter& p, const QRectF& box) { caption.paint(p, box); };
    }
    const auto look = m_looks.find(span.id);
    const bool animates = look != m_looks.end() && look->second.motion;
    const auto amounts = animates ? look->second.motion->amounts() : chrome.amounts();
    painter.save();
    painter.setOpacity(std::clamp(presence, 0.0, 1.0));
    chrome.paint(painter, QRectF(span.x, 0, span.width, height()), amounts);
    painter.restore();
}

}
