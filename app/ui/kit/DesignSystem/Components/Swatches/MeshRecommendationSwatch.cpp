#include "app/ui/kit/DesignSystem/Components/Swatches/MeshRecommendationSwatch.h"

#include "app/render/backgrounds/MeshGradientRenderer.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"

#include <QPainter>
#include <QPointer>

namespace kestrovane {

MeshRecommendationSwatch::MeshRecommendationSwatch(CanvasMeshGradient mesh, std::function<void()> onTap, MeshSwatchRendering source, QWidget* parent)
    : BackgroundSwatchButton(std::move(onTap), true, parent)
    , m_mesh(std::move(mesh))
    , m_source(std::move(source))
{
    if (!m_source.render)
        m_source.render = [](const CanvasMeshGradient& shown) { return MeshGradientRenderer::swatchImage(shown); };
    if (!m_source.pool)
        m_source.pool = &WorkerPool::shared();
    if (!m_source.executor)
        m_source.executor = &MainExecutor::shared();
}

void MeshRecommendationSwatch::setMesh(CanvasMeshGradient mesh)
{
    if (mesh == m_mesh)
        return;
    m_mesh = std::move(mesh);
    cancelRender();
    if (isVisible())
        startRender();
    update();
}

void MeshRecommendationSwatch::startRender()
{
    const std::uint64_t generation = ++m_generation;
    m_rendering = true;
    // The render works on its own copy of the mesh and touches nothing of the tile; only the main
    // thread looks at the tile again, and only while it exists.
    m_source.pool->submit([render = m_source.render, mesh = m_mesh, executor = m_source.executor, tile = QPointer(this), generation] {
        QImage picture = render(mesh);
        executor->post([tile, generation, picture = std::move(picture)] {
            if (!tile || tile->m_generation != generation)
                return;
            tile->m_rendering = false;
            tile->m_image = picture;
            tile->update();
        });
    });
}

void MeshRecommendationSwatch::cancelRender()
{
    ++m_generation;
    m_rendering = false;
}

void MeshRecommendationSwatch::showEvent(QShowEvent* event)
{
    BackgroundSwatchButton::showEvent(event);
    startRender();
}

void MeshRecommendationSwatch::hideEvent(QHideEvent* event)
{
    BackgroundSwatchButton::hideEvent(event);
    cancelRender();
}

void MeshRecommendationSwatch::paintContent(QPainter& painter, const QRectF& bounds) const
{
    const QPainterPath shape = DSShapes::roundedRectangle(bounds, SwatchCircleButtonStyle::cornerRadius);
    if (!m_image) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(DS::Colors::toQColor(m_mesh.baseColor.normalized()));
        painter.drawPath(shape);
        return;
    }
    painter.save();
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(bounds, *m_image);
    painter.restore();
}

}
