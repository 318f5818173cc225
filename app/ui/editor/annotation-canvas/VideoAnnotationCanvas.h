#pragma once

#include "app/ui/editor/annotation-canvas/VideoAnnotationCanvasGeometry.h"
#include "app/ui/kit/DesignSystem/DSAnimation.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"
#include "platform/signal/Connection.h"

#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QGraphicsOpacityEffect;

namespace kestrovane {

class AnnotationCanvasView;
class VideoAnnotationChipOutlines;
class EditorViewModel;

// The layer over the video preview where the video's annotations are selected and edited: one
// annotation canvas showing the editing overlay (the preview draws the bodies beneath) with the outlines
// of the lane's selected chip above it. Its content is the whole video frame as the preview shows it:
// at the padding scale or in the device frame, the crop undone and the zoom camera at the playhead
// applied, and new marks start only over the picture or the device screen. This widget only stands for
// the layer's place: the canvas, its input and the outlines lie beside it in its parent, kept over it,
// so that wherever the canvas takes no pointer the preview beneath gets it. While nothing is edited the
// pointer is taken only near the visible annotations. While the video plays the layer is invisible and
// takes no pointer, keeping its state. Main thread only.
class VideoAnnotationCanvas final : public QWidget {
public:
    // The outlines' list moves with the motion given (the settle motion by default).
    VideoAnnotationCanvas(std::shared_ptr<EditorViewModel>, QWidget* parent = nullptr,
        std::function<std::optional<DSAnimation>()> outlineMotion = {});
    ~VideoAnnotationCanvas() override;

    void setSizes(Size contentSize, Size canvasSize);
    Size contentSize() const { return m_contentSize; }
    Size canvasSize() const { return m_canvasSize; }

    // Where the video frame lies in the layer now.
    VideoAnnotationCanvasGeometry::Mapping mapping() const;
    // The part of the layer that takes the pointer for a content rectangle.
    QPainterPath interactionShape(const Rect& contentRect) const;
    std::vector<OutlineBox> chipOutlineBoxes(const Rect& contentRect) const;
    // The video plays or an entrance motion is previewed.
    bool isWatching() const;

    AnnotationCanvasView& annotationCanvas() const { return *m_canvas; }
    VideoAnnotationChipOutlines& chipOutlines() const;

protected:
    void moveEvent(QMoveEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void refresh();
    void place();

    std::shared_ptr<EditorViewModel> m_viewModel;
    Size m_contentSize;
    Size m_canvasSize;
    QPointer<AnnotationCanvasView> m_canvas;
    QPointer<VideoAnnotationChipOutlines> m_outlines;
    QGraphicsOpacityEffect* m_watchingOpacity = nullptr;
};

}
