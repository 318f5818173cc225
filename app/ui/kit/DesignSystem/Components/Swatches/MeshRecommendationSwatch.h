#pragma once

#include "app/model/look/CanvasMeshGradient.h"
#include "app/ui/kit/DesignSystem/Components/Swatches/BackgroundSwatchButton.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <optional>

namespace kestrovane {

class MainExecutor;
class WorkerPool;

// Where a mesh tile's picture comes from: a render off the main thread on `pool`, its result handed to
// the main thread through `executor`. The render is the mesh renderer's 128-point swatch (from the
// process's mesh cache, else rendered, else the base colour, and stored) unless a test gives its own.
struct MeshSwatchRendering {
    std::function<QImage(const CanvasMeshGradient&)> render;
    // The shared ones when none.
    WorkerPool* pool = nullptr;
    MainExecutor* executor = nullptr;
};

// A tile of a mesh gradient: its base colour until its picture arrives, then the picture stretched
// over the tile. The picture is rendered whenever the tile is shown and again for an unequal mesh; a
// render for a mesh the tile no longer shows, or begun before the tile was hidden, is dropped when it
// arrives (it still fills the cache). The last picture stays until the next one is there. Assistive
// technology hears whether it is selected.
class MeshRecommendationSwatch final : public BackgroundSwatchButton {
public:
    MeshRecommendationSwatch(CanvasMeshGradient, std::function<void()> onTap, MeshSwatchRendering = {}, QWidget* parent = nullptr);

    const CanvasMeshGradient& mesh() const { return m_mesh; }
    void setMesh(CanvasMeshGradient);
    const std::optional<QImage>& image() const { return m_image; }
    // A render for the mesh shown now is under way.
    bool isRendering() const { return m_rendering; }

protected:
    void paintContent(QPainter&, const QRectF&) const override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void startRender();
    void cancelRender();

    CanvasMeshGradient m_mesh;
    MeshSwatchRendering m_source;
    std::optional<QImage> m_image;
    // Each render knows the generation it began in; only the current one may set the picture.
    std::uint64_t m_generation = 0;
    bool m_rendering = false;
};

}
