#pragma once

#include "platform/geometry/Rect.h"

#include <QImage>
#include <vector>

namespace kestrovane {

// An image placed in a coordinate space whose y axis points up, as a compositor places frames and
// layers. The pixel rows run top to bottom, so row 0 lies along the top edge of the extent. The extent
// always has whole-number edges and the pixel size of the image; pixels are in our layout.
class ExtentImage {
public:
    ExtentImage() = default;
    // `origin` is the bottom-left corner of the extent; it is rounded down to whole pixels.
    ExtentImage(QImage pixels, Point origin = {});

    bool isNull() const { return m_pixels.isNull(); }
    const QImage& pixels() const { return m_pixels; }
    Rect extent() const;

    // The same image marked as opaque in every pixel (alpha 255), as a picture decoded from a video
    // without alpha is: whoever draws it may then write its pixels over what lies under them instead of
    // blending. Only the maker of the pixels can know this; every image made from another is unmarked.
    ExtentImage markedOpaque() const;
    bool isMarkedOpaque() const { return m_markedOpaque; }

    // The part inside the rectangle, widened to whole pixels and cut to the extent. Null when nothing
    // of the image is inside, or when memory runs out.
    ExtentImage cropped(const Rect&) const;

    // The image scaled about the coordinate origin by `scale`, then moved by (dx, dy), sampled
    // bilinearly into the whole pixels of `target`; what the moved image does not cover is
    // transparent. Null for a scale that is not a positive finite number, an empty target or no memory.
    ExtentImage transformedInto(double scale, double dx, double dy, const Rect& target) const;

private:
    QImage m_pixels;
    Point m_origin;
    bool m_markedOpaque = false;
};

// How much of each pixel of an extent lies under a shape, from 0 (untouched) to 1 (covered).
class ImageMask {
public:
    // White rectangles laid over black one after another, each covering its pixels by the share of
    // their area it holds (so the edges of fractional rectangles are partly covered).
    static ImageMask ofRects(const Rect& extent, const std::vector<Rect>& rects);
    // The same made over this mask, its memory reused: no call after the first of a size allocates.
    void setRects(const Rect& extent, const std::vector<Rect>& rects);

    const Rect& extent() const { return m_extent; }
    // Row 0 is the top row, as in images.
    float coverage(int column, int row) const { return m_coverage[static_cast<std::size_t>(row) * m_width + column]; }

private:
    Rect m_extent;
    int m_width = 0;
    int m_height = 0;
    std::vector<float> m_coverage;
    std::vector<float> m_columnShares;
    std::vector<float> m_rowShares;
};

// The background with the foreground laid in where the mask covers it: each pixel is
// foreground × coverage + background × (1 − coverage), a pixel the foreground does not reach counting
// as transparent. Pixels without coverage keep the background's exact bits. The result has the
// background's extent; null when memory runs out.
ExtentImage blendedWithMask(const ExtentImage& foreground, const ExtentImage& background, const ImageMask&);
// The same blend written over the background's own pixels in our layout, whose bottom-left corner lies
// at `origin` (whole pixels); only pixels the mask covers are touched. False, the pixels unchanged, for
// a null image or another layout, or when a shared image cannot be detached.
bool blendWithMaskInPlace(QImage& background, Point origin, const ExtentImage& foreground, const ImageMask&);

// Keeps each pixel of an image in our layout, whose bottom-left corner lies at `origin` (whole pixels),
// by the alpha of the mask's pixel over it: kept whole under full alpha, scaled under partial alpha,
// cleared where the alpha is 0 or the mask does not reach. A null mask clears everything; a null image
// or another layout is left as it is.
void keepUnderAlphaMask(QImage& pixels, Point origin, const ExtentImage& mask);
// Where each row of an alpha mask is clear, partly covered or opaque, found once so that keeping a
// layer under the mask frame after frame touches only the pixels along the mask's edges.
class AlphaMaskRows {
public:
    AlphaMaskRows() = default;
    explicit AlphaMaskRows(const ExtentImage& mask);

    // Columns of one mask row: alpha is 0 outside [begin, end) and 255 throughout [opaqueBegin, opaqueEnd),
    // which lies within it.
    struct Row {
        int begin = 0;
        int end = 0;
        int opaqueBegin = 0;
        int opaqueEnd = 0;
    };
    const ExtentImage& mask() const { return m_mask; }
    const std::vector<Row>& rows() const { return m_rows; }
    // A rectangle of whole pixels in the mask's space where its alpha is 255 throughout: the opaque
    // columns of the middle row, over the rows around it that are opaque in all of them (a rounded
    // card's band between its corners). The null rectangle when the middle row has no opaque pixel.
    Rect opaqueBand() const;

private:
    ExtentImage m_mask;
    std::vector<Row> m_rows;
};
// `keepUnderAlphaMask` on the pixels of the image that lie within the mask's extent, leaving those
// outside it as they are: for a caller that draws the image only within that extent. A null mask
// leaves everything.
void keepUnderAlphaMaskWithin(QImage& pixels, Point origin, const AlphaMaskRows&);
// The image kept under the mask's alpha, on the part of the image the mask reaches. Null when they do
// not meet, either is null, or memory runs out.
ExtentImage maskedByAlpha(const ExtentImage& image, const ExtentImage& mask);

}
