#include "app/ui/editor/annotation-canvas/VideoAnnotationCanvas.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"
#include "app/ui/editor/annotation-canvas/VideoAnnotationChipOutlines.h"

#include <QGraphicsOpacityEffect>


namespace kestrovane {

VideoAnnotationCanvas::VideoAnnotationCanvas(
    std::shared_ptr<EditorViewModel> viewModel, QWidget* parent, std::function<std::optional<DSAnimation>()> outlineMotion)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
{
    setObjectName("editorPreview_videoAnnotationCanvas");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    AnnotationCanvasInputs inputs;
    inputs.layerMode = AnnotationCanvasLayerMode::editingOverlay;
    m_canvas = new AnnotationCanvasView(m_viewModel, std::move(inputs), parent ? parent : this);
    m_canvas->setObjectNames("editorPreview_videoAnnotationOverlay");
    m_watchingOpacity = new QGraphicsOpacityEffect(m_canvas);
    m_watchingOpacity->setOpacity(0);
    m_watchingOpacity->setEnabled(false);
    m_canvas->setGraphicsEffect(m_watchingOpacity);
    m_canvas->setVisible(isVisible());
    m_outlines = new VideoAnnotationChipOutlines(
        parent ? parent : this, outlineMotion ? std::move(outlineMotion) : VideoAnnotationChipOutlines::Motion(&VideoAnnotationChipOutlines::settleMotion));
    m_outlines->setVisible(isVisible());
    refresh();
}

VideoAnnotationCanvas::~VideoAnnotationCanvas()
{
    delete m_outlines.data();
    delete m_canvas.data();
}

void VideoAnnotationCanvas::setSizes(Size contentSize, Size canvasSize)
{
    m_contentSize = contentSize;
    m_canvasSize = canvasSize;
    refresh();
}

VideoAnnotationChipOutlines& VideoAnnotationCanvas::chipOutlines() const { return *m_outlines; }

VideoAnnotationCanvasGeometry::Mapping VideoAnnotationCanvas::mapping() const
{
    return VideoAnnotationCanvasGeometry::map(VideoAnnotationCanvasGeometryInputs::of(*m_viewModel, m_contentSize, m_canvasSize));
}

QPainterPath VideoAnnotationCanvas::interactionShape(const Rect& contentRect) const
{
    const EditorViewModel& editor = *m_viewModel;
    const EditorAnnotations& annotations = editor.annotations();
    const bool editing = annotations.isVideoAnnotationModeActive() || annotations.selectedAnnotationId()->has_value()
        || annotations.videoAnnotationEditingID()->has_value() || *editor.activeDrawTool == DrawTool::mosaic;
    return VideoAnnotationCanvasGeometry::interactionShape(editing, annotations.annotations(), contentRect, m_canvasSize);
}

std::vector<OutlineBox> VideoAnnotationCanvas::chipOutlineBoxes(const Rect& contentRect) const
{
    const EditorAnnotations& annotations = m_viewModel->annotations();
    return VideoAnnotationCanvasGeometry::chipOutlineBoxes(annotations.annotations(), annotations.selectedVideoAnnotationChipMembers(), contentRect);
}

bool VideoAnnotationCanvas::isWatching() const
{
    return *m_viewModel->playback().isPlaying() || m_viewModel->annotations().videoAnnotationMotionPreview()->has_value();
}

// The inputs follow every update of the host, which follows every change of the editor.
void VideoAnnotationCanvas::refresh()
{
    if (!m_canvas)
        return;
    const VideoAnnotationCanvasGeometry::Mapping mapped = mapping();
    const Rect& content = mapped.contentRect;
    const bool watching = isWatching();
    AnnotationCanvasInputs inputs;
    inputs.pendingInputCommit = m_viewModel->pendingInputCommit();
    inputs.contentSize = content.size();
    inputs.canvasSize = m_canvasSize;
    inputs.contentOrigin = content.origin();
    inputs.layerMode = AnnotationCanvasLayerMode::editingOverlay;
    inputs.creationRegion = mapped.creationRegion;
    inputs.onEditingAnnotationChange = [editor = std::weak_ptr(m_viewModel)](std::optional<Uuid> id) {
        if (const auto alive = editor.lock())
            alive->annotations().videoAnnotationEditingID().set(id);
    };
    // While the video plays every click goes to the preview.
    inputs.interactionPath = watching ? QPainterPath() : interactionShape(content);
    m_canvas->setInputs(std::move(inputs));
    m_watchingOpacity->setEnabled(watching);
    m_outlines->setBoxes(chipOutlineBoxes(content));
    m_outlines->setVisible(isVisible() && !watching);
    if (m_canvas->isVisible()) {
        m_canvas->raise();
        m_outlines->raise();
    }
}

void VideoAnnotationCanvas::place()
{
    for (QWidget* layer : { static_cast<QWidget*>(m_canvas.data()), static_cast<QWidget*>(m_outlines.data()) })
        if (layer)
            layer->setGeometry(layer->parentWidget() != this ? geometry() : rect());
}

void VideoAnnotationCanvas::moveEvent(QMoveEvent*) { place(); }

void VideoAnnotationCanvas::resizeEvent(QResizeEvent*) { place(); }

void VideoAnnotationCanvas::showEvent(QShowEvent*)
{
    place();
    if (m_canvas) {
        m_canvas->show();
        m_canvas->raise();
    }
    if (m_outlines) {
        m_outlines->setVisible(!isWatching());
        m_outlines->raise();
    }
}

// Leaving the screen, the canvas reports that nothing is edited any more.
void VideoAnnotationCanvas::hideEvent(QHideEvent*)
{
    if (m_canvas)
        m_canvas->hide();
    if (m_outlines)
        m_outlines->hide();
}

}
