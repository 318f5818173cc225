#include "app/ui/editor/layout/ModernEditorLayout.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/zoom/EditorZoom.h"

#include "app/editor/EditorViewModelServices.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/model/timeline/TimeMapping.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasKeyMonitor.h"
#include "app/ui/editor/canvas/PreviewCanvas.h"
#include "app/ui/editor/layout/EditDraftRestoredBanner.h"
#include "app/ui/editor/keys/EditorKeyEvent.h"
#include "app/ui/editor/layout/EditorTimeline.h"
#include "app/ui/editor/layout/ModernEditorLayoutPlaybackControls.h"
#include "app/ui/editor/annotations/ScreenshotDrawToolbar.h"
#include "app/ui/editor/timeline/TimelineSelectionRangeResolver.h"
#include "app/ui/editor/timeline/TimelineZoomGlide.h"
#include "app/ui/kit/Utilities/FloatingPanelKeepClearArea.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrovane {

// The main column sees exactly the presses that no inner control took, as Qt hands those to the parent.
class ModernEditorMainColumn final : public QWidget {
public:
    ModernEditorMainColumn(std::shared_ptr<EditorViewModel> viewModel, QWidget* parent)
        : QWidget(parent)
        , m_viewModel(std::move(viewModel))
    {
        setObjectName("editor_mainColumn");
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        if (m_viewModel->zoom().selectedZoomSpanId()->has_value())
            m_viewModel->zoom().selectedZoomSpanId().set(std::nullopt);
    }

private:
    std::shared_ptr<EditorViewModel> m_viewModel;
};

ModernEditorLayout::ModernEditorLayout(std::shared_ptr<EditorViewModel> viewModel, InspectorStyleInputs styleInputs, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
    , m_zoomGlide(std::make_unique<TimelineZoomGlide>(m_bindings, TimelineConfiguration {}))
{
    setObjectName("editor_layout");
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);

    auto* main = new ModernEditorMainColumn(m_viewModel, this);
    main->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* rows = new QVBoxLayout(main);
    rows->setContentsMargins(mainColumnPadding, mainColumnPadding, mainColumnPadding, mainColumnPadding);
    rows->setSpacing(16);

    // The preview canvas fills this area; the banner hangs over it.
    m_previewArea = new QWidget(main);
    m_previewArea->setObjectName("editor_previewArea");
    m_previewArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* preview = new QVBoxLayout(m_previewArea);
    preview->setContentsMargins(0, 0, 0, 0);
    preview->addWidget(new PreviewCanvas(m_viewModel, m_previewArea));
    m_banner = editDraftRestoredBanner(*m_previewArea, m_viewModel);
    rows->addWidget(m_previewArea, 1);

    if (m_viewModel->project->mediaKind == MediaKind::video) {
        rows->addWidget(makeTimelineBlock());
    } else {
        m_drawToolbar = new ScreenshotDrawToolbar(m_viewModel, main);
        m_drawToolbar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        rows->addWidget(m_drawToolbar);
    }
    columns->addWidget(main, 1);

    m_inspector = new InspectorPane(m_viewModel, std::move(styleInputs), 24, 24, this);
    m_inspector->setFixedWidth(inspectorWidth);
    columns->addWidget(m_inspector);

    m_observation = m_viewModel->objectWillChange().connect([this] { scheduleFollow(); });
}

ModernEditorLayout::~ModernEditorLayout() = default;

double ModernEditorLayout::keyTime() const { return m_viewModel->services().mainExecutor->clock().monotonicNow(); }

QWidget* ModernEditorLayout::makeTimelineBlock()
{
    auto* block = new QWidget;
    block->setObjectName("editor_timelineBlock");
    // The screenshot stack, placed by the screen, would otherwise lie over the playback bar and timeline.
    FloatingPanelKeepClearArea::mark(*block);
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    // The playback bar: its buttons are 32 high at most, padded by 4 above and below.
    m_playbackRow = new QWidget(block);
    m_playbackRow->setObjectName("editorPlayback_bar");
    m_playbackRow->setFixedHeight(40);
    makePlaybackControls(*m_playbackRow);
    stack->addWidget(m_playbackRow);

    m_drawRow = new QWidget(block);
    m_drawRow->setObjectName("editor_videoDrawToolbarRow");
    auto* drawRow = new QHBoxLayout(m_drawRow);
    drawRow->setContentsMargins(0, 0, 0, 0);
    drawRow->addStretch(1);
    m_drawToolbar = new ScreenshotDrawToolbar(m_viewModel, m_drawRow);
    drawRow->addWidget(m_drawToolbar);
    drawRow->addStretch(1);
    stack->addWidget(m_drawRow);

    m_timeline = new EditorTimeline(m_viewModel, m_bindings, [this](double width) { onViewportWidthChange(width); }, block);
    stack->addWidget(m_timeline);

    // The override question is answered with the same decision, so a menu's shortcut on a key the
    // editor takes does not fire first.
    m_keyMonitor = new AnnotationCanvasKeyMonitor(
        [this](QKeyEvent& event, QWidget& receiver) { return handleEditorKeyboardShortcut(EditorKeyEvent::of(event, receiver, keyTime())); }, block,
        [this](const QKeyEvent& event, QWidget& receiver) { return editorKeyboardShortcut(EditorKeyEvent::of(event, receiver, keyTime())).has_value(); });
    m_keyMonitor->setObjectName("editor_keyMonitor");
    m_keyMonitor->setGeometry(0, 0, 0, 0);
    m_keyMonitor->lower();
    follow();
    return block;
}

void ModernEditorLayout::scheduleFollow()
{
    if (std::exchange(m_isFollowScheduled, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_isFollowScheduled = false;
            follow();
        },
        Qt::QueuedConnection);
}

void ModernEditorLayout::follow()
{
    if (!m_drawRow)
        return;
    const bool draws = m_viewModel->annotations().showsVideoDrawToolbar();
    m_drawRow->setVisible(draws);
    m_playbackRow->setVisible(!draws);
    refreshPlaybackControls();
}

double ModernEditorLayout::playheadDisplayTime() const
{
    const auto& model = *m_viewModel;
    const double hostTime = model.services().mainExecutor->clock().continuousNow();
    return TimeMapping::compositionToDisplay(model.playback().currentPlaybackCompositionTime(hostTime), model.project->clips);
}

std::optional<TimelineZoomState> ModernEditorLayout::zoomedAboutPlayhead(double scale) const
{
    const TimelineZoomMath::ZoomContext context { m_zoomGlide->target(), m_timelineViewportWidth, playheadDisplayTime(),
        m_viewModel->timeline().timelineDuration() };
    return TimelineZoomMath::zoomedToScale(context, scale, TimelineZoomFocus::playhead(), TimelineConfiguration {});
}

void ModernEditorLayout::updateTimelineZoom(double scale)
{
    if (const auto zoomed = zoomedAboutPlayhead(scale))
        m_zoomGlide->write(*zoomed);
}

void ModernEditorLayout::stepTimelineZoom(int direction)
{
    const double scale = TimelineZoomMath::steppedScale(m_zoomGlide->target().zoomScale, direction, TimelineConfiguration {});
    if (const auto zoomed = zoomedAboutPlayhead(scale))
        m_zoomGlide->glide(*zoomed);
}

void ModernEditorLayout::fitTimelineToSelectionOrViewport()
{
    const auto range = TimelineSelectionRangeResolver::selectedDisplayRange(*m_viewModel);
    m_zoomGlide->glide(TimelineZoomMath::fittedToSelection(range, m_viewModel->timeline().timelineDuration(), m_timelineViewportWidth,
        TimelineConfiguration {}));
}

void ModernEditorLayout::onViewportWidthChange(double width)
{
    m_timelineViewportWidth = std::isfinite(width) ? std::max(width, 1.0) : 1.0;
}

}
