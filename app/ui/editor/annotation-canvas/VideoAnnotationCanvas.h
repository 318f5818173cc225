#pragma once

#include "platform/geometry/Size.h"

#include <QWidget>

#include <memory>

namespace kestrovane {

class EditorViewModel;

// The layer over the video preview where video annotations are drawn and edited. In this form it is a
// clear overlay of the canvas size that paints nothing and lets pointer input through; the video host
// draws the annotations in the frame, and selecting and editing them come later.
class VideoAnnotationCanvas final : public QWidget {
public:
    VideoAnnotationCanvas(std::shared_ptr<EditorViewModel>, QWidget* parent = nullptr);

    void setSizes(Size contentSize, Size canvasSize);
    Size contentSize() const { return m_contentSize; }
    Size canvasSize() const { return m_canvasSize; }

private:
    std::shared_ptr<EditorViewModel> m_viewModel;
    Size m_contentSize;
    Size m_canvasSize;
};

}
