#pragma once

#include "app/model/tracks/VideoMosaicTrack.h"
#include "app/ui/editor/preview/PreviewFrameImage.h"
#include "platform/image/BilinearScaling.h"

#include <QImage>

#include <optional>
#include <vector>

namespace kestrovane {

// One preview frame's pixel work, done off the main thread: the mosaic on a pooled copy of the decoded
// picture when regions are active, then one sampling of the drawable's placement into the target. The
// object is kept and reused frame after frame, so its working memory is made once.
// The regions mosaicked over a copy of the frame (opaque RGB32 pixels are our layout's with full alpha),
// made in `into`, which is reused when it has the frame's size. False when the copy cannot be made.
bool mosaicFrameInto(const QImage& frame, const VideoMosaicTrack&, const std::vector<Rect>& rects, QImage& into, VideoMosaicTrack::Scratch&);

struct VideoPreviewFrameRender {
    // What the main thread hands over.
    PreviewFrameImage image;
    std::optional<VideoMosaicTrack> mosaic;
    std::vector<Rect> mosaicRects;
    QImage target;
    // What the render says back: whether it drew, and whether every pixel of the target came out opaque.
    bool drawn = false;
    bool opaque = false;

    // Renders into the target and lets go of the decoded picture.
    void run();

private:
    BilinearScalingBuffers m_scaling;
    VideoMosaicTrack::Scratch m_mosaicScratch;
    QImage m_mosaicFrame;
};

}
