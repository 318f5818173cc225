#pragma once

#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"
#include "platform/signal/Connection.h"

#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QGraphicsOpacityEffect;

namespace kestrovane {

class AnnotationCanvasView;
class EditorViewModel;

// The layer over the video preview where the video's annotations are selected and edited: one
// annotation canvas showing the editing overlay (the preview draws the bodies beneath), with the video
// picture as its content and new marks kept to the picture. This widget only stands for the layer's
// place: the annotation canvas and its input lie beside it in its parent, kept over it, so that
// wherever the canvas takes no pointer the preview beneath gets it. While the video plays the canvas
// is invisible and takes no pointer, keeping its state. In this form the picture is placed at the
// project's padding scale, centred, without a device frame, a video crop or the zoom camera, and the
// canvas takes the pointer over the whole layer only while annotations are being edited (video
// annotation mode, a selection, an annotation edited or the mosaic tool), else nowhere.
// Main thread only.
class VideoAnnotationCanvas final : public QWidget {
public:
    VideoAnnotationCanvas(std::shared_ptr<EditorViewModel>, QWidget* parent = nullptr);
    ~VideoAnnotationCanvas() override;

    void setSizes(Size contentSize, Size canvasSize);
    Size contentSize() const { return m_contentSize; }
    Size canvasSize() const { return m_canvasSize; }

    // Where the video picture lies in the layer: the content at the padding scale, centred, on whole
    // points (origin rounded down, far edges up).
    static Rect sourcePlacement(Size contentSize, Size canvasSize, double canvasScale);
    // The part of the layer that takes the pointer.
    QPainterPath interactionShape() const;
    // The video plays or an entrance motion is previewed.
    bool isWatching() const;

    AnnotationCanvasView& annotationCanvas() const { return *m_canvas; }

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
    QGraphicsOpacityEffect* m_watchingOpacity = nullptr;
};

}
