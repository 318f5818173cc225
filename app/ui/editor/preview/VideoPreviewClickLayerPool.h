#pragma once

#include "app/ui/editor/preview/PreviewShapeLayer.h"

#include <memory>
#include <vector>

namespace kestrovane {

// The ring layers of click highlights. It only grows: a ring is reused for a later click and keeps its
// last path while hidden. Main thread only.
class VideoPreviewClickLayerPool {
public:
    // The ring at the index, made and added to the container while the pool holds none there, and
    // moved into the container when it lies in another.
    PreviewShapeLayer& ringLayer(std::size_t index, PreviewLayer& container);
    // Hides every ring from the index on.
    void hideLayers(std::size_t from);

    const std::vector<std::shared_ptr<PreviewShapeLayer>>& ringLayers() const { return m_ringLayers; }

private:
    std::vector<std::shared_ptr<PreviewShapeLayer>> m_ringLayers;
};

}
