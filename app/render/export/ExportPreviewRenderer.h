#pragma once

#include "app/model/export/ExportSettings.h"
#include "app/model/project/VideoExportGeometry.h"
#include "platform/geometry/Size.h"
#include "platform/image/ExtentImage.h"

#include <QImage>
#include <optional>
#include <stop_token>

namespace kestrovane {

struct Project;

// The small preview of an export: the whole look (canvas, padding, card, shadow, device frame, zoom)
// at a bounded pixel size instead of the export resolution, sized by the export's own rules so the
// preview and the export never disagree on the layout.
namespace ExportPreviewRenderer {

using AutoPaddingLayout = VideoExportGeometry::AutoPaddingLayout;

// One decoded source frame of a video project.
struct LoadedVideoSourceFrame {
    QImage image;          // upright, in our pixel layout
    double sourceTime = 0; // the source time that was asked for
    // The timeline time of the frame actually decoded; none when the decoder gave no finite time.
    std::optional<double> frameDisplayTime;
    // The full-size picture after its rotation; the decoded image's size when that could not be read.
    Size orientedSourceSize;
};

// The sizes a video thumbnail is composed at.
struct VideoThumbnailRenderSetup {
    Size decodedSourceSize;
    Size scaledOrientedSourceSize;
    Size scaledRenderSourceSize; // after the project's video crop
    std::optional<AutoPaddingLayout> autoPaddingLayout; // for the auto preset only
    Size renderSize;

    bool operator==(const VideoThumbnailRenderSetup&) const = default;
};

// The resolution scale (at most 1) at which a screenshot project renders within `maxPixelSize`; 1 when
// there is no usable maximum (either side not finite or below 2).
double screenshotThumbnailResolutionScale(const Project&, const QImage& sourceImage, ExportPreset, const std::optional<Size>& maxPixelSize);

VideoThumbnailRenderSetup makeVideoThumbnailRenderSetup(const Project&, Size decodedSourceSize, Size orientedSourceSize, ExportPreset,
    const std::optional<Size>& maxPixelSize);

// Thumbnail pixels per full-size source pixel of the content card (or of the device frame's screen).
double videoThumbnailContentScale(const Project&, Size croppedRawSourceSize, Size scaledRenderSourceSize, Size renderSize,
    const std::optional<AutoPaddingLayout>&);

// The box a thumbnail's source frame needs to be decoded into: the content scale, enlarged by the
// zoom camera at `sourceTime` and, when the background is the blurred content, by its cover factor,
// never above full size. None when either size has no area, so the frame decodes at full size.
std::optional<Size> videoDecodeSize(const Project&, Size orientedSourceSize, double sourceTime, ExportPreset, const std::optional<Size>& maxPixelSize);

// The source frame on screen at a timeline time, decoded no larger than the thumbnail needs. None for a
// file that cannot be read, has no video or no frame there (a time past the end), and when `stopToken`
// is requested before, during or after the decoding; never throws. A negative time reads at 0.
std::optional<LoadedVideoSourceFrame> loadVideoSourceFrame(const Project&, double displayTime, ExportPreset, const std::optional<Size>& maxPixelSize,
    std::stop_token stopToken);

// A composed thumbnail as an 8-bit RGBA (premultiplied) sRGB bitmap of the render size, rows from the top.
QImage thumbnailBitmap(const ExtentImage& composed, Size renderSize);

}

}
