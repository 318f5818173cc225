#include "app/ui/editor/annotation-canvas/VideoAnnotationCanvas.h"

#include "app/editor/EditorViewModel.h"

namespace kestrovane {

VideoAnnotationCanvas::VideoAnnotationCanvas(std::shared_ptr<EditorViewModel> viewModel, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
{
    setObjectName("editorPreview_videoAnnotationCanvas");
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VideoAnnotationCanvas::setSizes(Size contentSize, Size canvasSize)
{
    m_contentSize = contentSize;
    m_canvasSize = canvasSize;
}

}
