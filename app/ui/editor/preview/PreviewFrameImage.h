#pragma once

#include "platform/geometry/Rect.h"

#include <QImage>
#include <QRect>

#include <memory>

namespace kestrovane {

struct BilinearScalingBuffers;

// How a placed picture is resampled when it is drawn.
enum class PreviewResampling { affine, lanczos };

// A decoded picture placed in the preview's y-up image space, its pixels untouched: each image step
// (crop, move, scale) makes a new placement, and the pixels are sampled once, when the placement is
// drawn. Placements stay fractional; nothing is rounded to whole pixels until then.
struct PreviewFrameImage {
    // Upright, rows from the top; in our pixel layout or opaque RGB32.
    std::shared_ptr<const QImage> pixels;
    // Where the picture lies, y up.
    Rect extent;
    // Where the top-left corner of the pixels lies in the space, and how many pixels a unit holds.
    Point pixelOrigin;
    double pixelsPerUnit = 1;
    // The pixels samples are held within (edges repeat past them), as the crops left them.
    QRect sampleArea;
    PreviewResampling resampling = PreviewResampling::affine;

    // The picture at its pixel size, its bottom-left corner at the origin. Null without pixels.
    static PreviewFrameImage of(std::shared_ptr<const QImage>);

    bool isNull() const { return !pixels || pixels->isNull(); }

    PreviewFrameImage translated(double dx, double dy) const;
    // Only the part within the rectangle; samples are held to the pixels it touches.
    PreviewFrameImage cropped(const Rect&) const;
    // Scaled about the origin.
    PreviewFrameImage scaled(double scale, PreviewResampling) const;

    // Samples the placement into the target, whose pixel (column, row) covers the unit square of the
    // space whose bottom-left corner is (column, height − row − 1): the target's bottom-left corner lies
    // at the origin. Pixels the placement does not cover become transparent. False when nothing could
    // be drawn (the target is then cleared).
    bool drawInto(QImage& target, BilinearScalingBuffers&) const;

    bool operator==(const PreviewFrameImage&) const = default;
};

}
