#include "app/ui/editor/preview/VideoPreviewHostView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/look/EditorLook.h"
#include "app/ui/editor/preview/CanvasBackgroundFillPainter.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrovane {

VideoPreviewHostView::VideoPreviewHostView(std::shared_ptr<EditorViewModel> viewModel, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
{
    setObjectName("editorPreview_videoHost");
}

void VideoPreviewHostView::apply(const VideoPreviewHostConfiguration& configuration)
{
    if (configuration == m_configuration)
        return;
    m_configuration = configuration;
    ++m_applied;
    update();
}

void VideoPreviewHostView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    QPainterPath canvas;
    canvas.addRect(bounds);
    paintCanvasBackgroundFill(painter, canvas, m_viewModel->look().canvasBackgroundFill());

    const double scale = m_viewModel->project->look.canvasScale;
    const double cardScale = std::isfinite(scale) && scale > 0 ? scale : 1;
    const auto finiteLength = [](double value) { return std::isfinite(value) ? std::max(value, 0.0) : 0.0; };
    const QSizeF card(finiteLength(m_configuration.contentSize.width * cardScale), finiteLength(m_configuration.contentSize.height * cardScale));
    if (card.isEmpty())
        return;
    const QRectF cardRect(bounds.center().x() - card.width() / 2, bounds.center().y() - card.height() / 2, card.width(), card.height());
    painter.fillPath(DSShapes::roundedRectangle(cardRect.toAlignedRect(), finiteLength(m_configuration.contentCornerRadius * cardScale)), Qt::black);
}

}
