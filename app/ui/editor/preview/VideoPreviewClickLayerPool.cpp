#include "app/ui/editor/preview/VideoPreviewClickLayerPool.h"

namespace kestrovane {

PreviewShapeLayer& VideoPreviewClickLayerPool::ringLayer(std::size_t index, PreviewLayer& container)
{
    while (m_ringLayers.size() <= index) {
        auto ring = std::make_shared<PreviewShapeLayer>("clickRingLayer");
        ring->setFillColor(std::nullopt);
        ring->setHidden(true);
        container.addSublayer(ring);
        m_ringLayers.push_back(std::move(ring));
    }
    const auto& ring = m_ringLayers[index];
    if (ring->superlayer() != &container) {
        ring->removeFromSuperlayer();
        container.addSublayer(ring);
    }
    return *ring;
}

void VideoPreviewClickLayerPool::hideLayers(std::size_t from)
{
    for (std::size_t index = from; index < m_ringLayers.size(); ++index)
        m_ringLayers[index]->setHidden(true);
}

}
