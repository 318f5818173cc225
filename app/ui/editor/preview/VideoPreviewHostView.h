#pragma once

#include "app/ui/editor/preview/VideoPreviewHostConfiguration.h"

#include <QWidget>

#include <memory>

namespace kestrovane {

class EditorViewModel;

// The live video preview inside the canvas, framed by the canvas to the configuration's canvas size.
// In this form it paints the canvas background of the project and the plain content card (the content
// size times the canvas scale, centred, with the content corner radius) where the video frames are
// shown; the frames, the device frame, the border layers and the overlays come with the preview's
// compositor. Each configuration handed over is kept, so the card follows the canvas on every update.
class VideoPreviewHostView final : public QWidget {
public:
    VideoPreviewHostView(std::shared_ptr<EditorViewModel>, QWidget* parent = nullptr);

    // Takes the configuration of this update; repaints only when it differs from the last one.
    void apply(const VideoPreviewHostConfiguration&);
    const VideoPreviewHostConfiguration& configuration() const { return m_configuration; }
    // How many configurations that differed from the one before were applied.
    int appliedConfigurationCount() const { return m_applied; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::shared_ptr<EditorViewModel> m_viewModel;
    VideoPreviewHostConfiguration m_configuration;
    int m_applied = 0;
};

}
