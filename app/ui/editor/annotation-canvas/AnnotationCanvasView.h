#pragma once

#include "app/ui/editor/annotation-canvas/AnnotationCanvasCreationRegion.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasLayerMode.h"
#include "platform/geometry/Point.h"
#include "platform/geometry/Size.h"
#include "platform/uuid/Uuid.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace kestrovane {

class EditorViewModel;

// The annotation canvas over the editor's picture. The content (the annotated picture) lies at the
// content origin inside the canvas, or centred in it when no origin is given, at the content size;
// annotation coordinates are fractions of it. In this form it paints the project's committed
// annotations with the still renderer, in list order and at rest, in the combined and committed modes,
// and nothing in the editing overlay; it takes no pointer or key input yet (selection, editing and the
// crop tool come later), so events pass to the views beneath.
class AnnotationCanvasView final : public QWidget {
public:
    struct Inputs {
        Size contentSize;
        Size canvasSize;
        std::optional<Point> contentOrigin;
        AnnotationCanvasLayerMode layerMode = AnnotationCanvasLayerMode::combined;
        std::optional<AnnotationCanvasCreationRegion> creationRegion;
        // Left out of the drawing (another view draws it while it is edited).
        std::optional<Uuid> excludedAnnotationId;
        // Told the identifier of the annotation being edited, or none.
        std::function<void(std::optional<Uuid>)> onEditingAnnotationChange;
    };

    AnnotationCanvasView(std::shared_ptr<EditorViewModel>, Inputs, QWidget* parent = nullptr);

    // The inputs of this update; repaints.
    void setInputs(Inputs);
    const Inputs& inputs() const { return m_inputs; }
    // Where the content lies in the view.
    QRectF contentRect() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::shared_ptr<EditorViewModel> m_viewModel;
    Inputs m_inputs;
};

}
