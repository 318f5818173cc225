#include "app/ui/editor/annotation-canvas/VideoAnnotationCanvas.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"

#include <QGraphicsOpacityEffect>

#include <cmath>

namespace kestrovane {

VideoAnnotationCanvas::VideoAnnotationCanvas(std::shared_ptr<EditorViewModel> viewModel, QWidget* parent)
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
    refresh();
}

VideoAnnotationCanvas::~VideoAnnotationCanvas() { delete m_canvas.data(); }

void VideoAnnotationCanvas::setSizes(Size contentSize, Size canvasSize)
{
    m_contentSize = contentSize;
    m_canvasSize = canvasSize;
    refresh();
}

Rect VideoAnnotationCanvas::sourcePlacement(Size contentSize, Size canvasSize, double canvasScale)
{
    const double width = contentSize.width * canvasScale;
    const double height = contentSize.height * canvasScale;
    const double x = (canvasSize.width - width) * 0.5;
    const double y = (canvasSize.height - height) * 0.5;
    const double minX = std::floor(x);
    const double minY = std::floor(y);
    return { minX, minY, std::ceil(x + width) - minX, std::ceil(y + height) - minY };
}

QPainterPath VideoAnnotationCanvas::interactionShape() const
{
    const EditorViewModel& editor = *m_viewModel;
    const EditorAnnotations& annotations = editor.annotations();
    QPainterPath shape;
    if (isWatching())
        return shape;
    if (annotations.isVideoAnnotationModeActive() || annotations.selectedAnnotationId()->has_value()
        || annotations.videoAnnotationEditingID()->has_value() || *editor.activeDrawTool == DrawTool::mosaic)
        shape.addRect(0, 0, m_canvasSize.width, m_canvasSize.height);
    return shape;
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
    const Rect picture = sourcePlacement(m_contentSize, m_canvasSize, m_viewModel->project->look.canvasScale);
    AnnotationCanvasInputs inputs;
    inputs.pendingInputCommit = m_viewModel->pendingInputCommit();
    inputs.contentSize = picture.size();
    inputs.canvasSize = m_canvasSize;
    inputs.contentOrigin = picture.origin();
    inputs.layerMode = AnnotationCanvasLayerMode::editingOverlay;
    inputs.creationRegion = AnnotationCanvasCreationRegion { picture, 0, DeviceFrameScreenCorners::all };
    inputs.onEditingAnnotationChange = [editor = std::weak_ptr(m_viewModel)](std::optional<Uuid> id) {
        if (const auto alive = editor.lock())
            alive->annotations().videoAnnotationEditingID().set(id);
    };
    inputs.interactionPath = interactionShape();
    m_canvas->setInputs(std::move(inputs));
    m_watchingOpacity->setEnabled(isWatching());
    if (m_canvas->isVisible())
        m_canvas->raise();
}

void VideoAnnotationCanvas::place()
{
    if (m_canvas && m_canvas->parentWidget() != this)
        m_canvas->setGeometry(geometry());
    else if (m_canvas)
        m_canvas->setGeometry(rect());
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
}

// Leaving the screen, the canvas reports that nothing is edited any more.
void VideoAnnotationCanvas::hideEvent(QHideEvent*)
{
    if (m_canvas)
        m_canvas->hide();
}

}
