#pragma once

#include "app/ui/editor/preview/CoveredRows.h"
#include "app/ui/editor/preview/PainterPixels.h"
#include "app/ui/editor/preview/PreviewLayer.h"

#include <QImage>
#include <QPoint>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QPainter;

namespace kestrovane {

// Paints a preview layer tree with QPainter. The tree is y up; the compositor turns it into Qt's y-down
// painting once, at the root, and draws every contents picture upright. Work that does not change from
// paint to paint is kept: a layer's contents scaled to the device pixels it lands on, the blurred
// shadow of each shadow's shape, size and radius (the export's drop shadow, so the preview and the
// exported frame match), and everything painted below the first layer that changes every frame (the
// canvas background, the card's shadow, the border's underlay) as one underlay picture, made again
// only when one of those layers changes. The sublayers of a layer turned in perspective (a tilt) are
// drawn flat into device pixels and projected as one picture, which Qt's raster engine, drawing each
// of them through the perspective, does many times slower; the projection is kept while nothing in
// it changes. A layer clipping to its rounded bounds or to a rounded mask on whole device pixels paints
// what lies inside the straight edges in rectangles its pictures are cut to, which Qt blends at
// copying speed, and its corners through the shape's coverage kept as pictures; only what is not a
// picture is drawn through the painter's clip there, and parts nothing reaches are left out. Where the
// first changing layer's contents are opaque, the underlay beneath them is not drawn, nor beneath the
// opaque inside of the projection of a turned layer whose flat picture they fill; nor is that flat
// picture cleared beneath them. Once those are warm a paint allocates nothing. Device pictures are laid
// straight into the pixels under the painter where nothing but whole pixels clips them, by our own
// kernels: a copy past the cache for opaque ones, Qt's source-over bit for bit for the rest. A paint
// that drew nothing through the painter is followed by paints laid a band of rows at a time, every
// layer in turn, while the band is still in the processor's caches. Main thread only.
class PreviewCompositor {
public:
    PreviewCompositor();
    ~PreviewCompositor();
    PreviewCompositor(const PreviewCompositor&) = delete;
    PreviewCompositor& operator=(const PreviewCompositor&) = delete;

    // Paints the root and everything in it into a painter whose area is `height` high.
    void paint(QPainter&, const PreviewLayer& root, double height);

    // Whether the transform keeps rectangles upright and unturned (a scale and a move, flips allowed).
    static bool isAxisAligned(const QTransform&);
    // Draws a picture made for the device pixels with its top-left corner at the device position (as the
    // painter's device transform gives positions), during a paint.
    void drawDevicePicture(QPainter&, const QImage&, QPoint devicePosition) const;
    // The part `source` of such a picture, with its top-left corner at the device position.
    void drawDevicePicture(QPainter&, const QImage&, QPoint devicePosition, const QRect& source) const;

    // How many shadow pictures and scaled contents it keeps; how often it made one.
    std::size_t cachedShadowCount() const { return m_shadows.size(); }
    std::uint64_t underlayRenders() const { return m_underlayRenders; }
    std::size_t cachedContentsCount() const { return m_contents.size(); }
    std::uint64_t shadowRenders() const { return m_shadowRenders; }
    std::uint64_t contentsRenders() const { return m_contentsRenders; }
    // How often the sublayers of a layer turned in perspective were drawn flat and projected.
    std::uint64_t projectionRenders() const { return m_projectionRenders; }
    // How many times it painted, and how many of those paints it laid band by band.
    std::uint64_t paints() const { return m_paint; }
    std::uint64_t bandedPaints() const { return m_bandedPaints; }

private:
    struct ShadowPicture {
        QPainterPath path;
        QSizeF deviceScale;
        double radius = 0;
        QColor color;
        QImage image;
        // Where the picture's top-left lies from the shape's device position.
        QPoint offset;
        // The path and device transform it was last drawn for, and the shape's bounds there.
        QPainterPath source;
        QTransform device;
        QRectF shapeOnDevice;
        std::uint64_t lastPaint = 0;
    };
    struct ScaledContents {
        qint64 imageKey = 0;
        QSize size;
        QImage image;
        std::uint64_t lastPaint = 0;
    };

    // The sublayers of a layer turned in perspective, drawn flat in device pixels and projected once.
    struct ProjectedSublayers {
        QImage flat;
        // Kept open on the flat picture while it keeps its size: a painter begun at every paint allocates.
        // Ends before the picture goes.
        std::unique_ptr<QPainter> painter;
        QImage projected;
        // The band pictures of a projection laid onto the device band by band as it is made.
        std::vector<QImage> bands;
        // Where the projected picture's top-left lies on the device.
        QPoint position;
        QTransform device;
        std::uint64_t revision = 0;
        std::uint64_t lastPaint = 0;
        std::uint64_t madeInPaint = 0;
    };

    // Which part of the tree a pass paints, around the first layer that changes every frame.
    struct Pass {
        enum class Part { whole, belowBarrier, fromBarrier };
        Part part = Part::whole;
        const PreviewLayer* barrier = nullptr;
        bool reachedBarrier = false;
    };

    // What clips the painting at the moment, on the device: nothing, a rectangle of whole pixels, the
    // corner square of a layer's rounded clip, or a shape (anything else, held by the painter's clip);
    // the rectangle bounds the others too, unless it is null. A rectangle or a corner is not the
    // painter's clip: pictures cut themselves to it and blend through the corner's coverage, and
    // anything else is drawn through the painter's clip set for the time.
    struct DeviceClip {
        enum class Kind { none, rect, corner, shape };
        Kind kind = Kind::none;
        QRect rect;
        // A corner's coverage, its top-left on the device, and the layer whose clip shape it covers,
        // with that layer's world transform.
        const QImage* mask = nullptr;
        QPoint maskOrigin;
        const PreviewLayer* layer = nullptr;
        QTransform layerToWorld;
    };
    struct CornerMasks {
        QPainterPath shape;
        QTransform device;
        bool antialiased = true;
        std::array<QImage, 4> images;
        std::array<QPoint, 4> origins;
        std::uint64_t lastPaint = 0;
    };
    // Part of a rounded clip on the device, and whether the rounded shape cuts into it.
    struct ClipRegion {
        QRect rect;
        bool corner = false;
    };

    // False once a pass that paints below the barrier reached it: nothing more is painted.
    bool paintLayer(QPainter&, const PreviewLayer&, const QTransform& parentToWorld, Pass&);
    bool paintOwnAndSublayers(QPainter&, const PreviewLayer&, const QTransform& toWorld, Pass&, bool paintsItself);
    bool paintClipped(QPainter&, const PreviewLayer&, const QTransform& toWorld, Pass&, bool paintsItself);
    // The layer's clip (its mask or its rounded bounds, not both) on the device cut into rectangles the
    // shape fills whole and the four corner squares; none when its edges do not lie on whole pixels.
    int clipRegions(const PreviewLayer&, const QTransform& device, std::array<ClipRegion, 7>&);
    static int maskRegions(const QPainterPath& mask, const QTransform& device, std::array<ClipRegion, 7>&);
    // Where what the pass paints of a layer and what it holds can draw on the device; its own parts
    // only when it paints itself, its own shadow only when asked.
    QRect reachOnDevice(const PreviewLayer&, const QTransform& device, const Pass&, bool paintsItself) const;
    QRectF reachOf(const PreviewLayer&, const QTransform& device, bool paintsItself, bool withShadow, const Pass&, bool& reached) const;
    // Draws what cannot cut itself to a clip held only in the compositor (anything but a device
    // picture) through the painter's clip set for the time, where it reaches past the rectangle or into
    // a corner; what reaches nowhere (a null extent) is not drawn.
    template<typename Draw>
    void drawWithinClip(QPainter&, const QRectF& deviceExtent, const Draw&);
    // Sets the painter's clip to what the clip holds only in the compositor.
    void applyClip(QPainter&, const DeviceClip&) const;
    static const QPainterPath& clipShape(const PreviewLayer&);
    const CornerMasks* cornerMasks(const PreviewLayer&, const QTransform& device, const std::array<ClipRegion, 7>&, const QPainter&);
    // The part of a picture blended through the current corner's coverage; false when it cannot be.
    bool drawThroughCorner(QPainter&, const QImage&, const QRect& drawn, const QRect& part) const;
    // The pixels under the painter, when a device picture may be laid into the area of them in place of
    // drawing it through the painter: as the painter would lay it, at full opacity, through no clip of
    // the painter's; else none.
    QImage* pixelsUnder(const QPainter&, const QImage& picture, const QRect& area) const;
    struct LaidPixels {
        const QPainter* painter = nullptr;
        std::optional<PainterPixels> pixels;
    };
    // The pixels under a painter the compositor begins to draw with, its transform reset; none when it
    // clips, as nothing is laid in place through a clip of the painter's.
    static LaidPixels pixelsOf(QPainter&);
    // While it lives the compositor draws into a picture of its own through the painter open on it: the
    // device is the picture, nothing clips, and pictures are laid into its pixels in place; what it
    // replaced is put back when it ends, before the painter does.
    class DrawingIntoPicture {
    public:
        DrawingIntoPicture(PreviewCompositor&, const QImage& picture, QPainter& into);
        ~DrawingIntoPicture();
        DrawingIntoPicture(const DrawingIntoPicture&) = delete;
        DrawingIntoPicture& operator=(const DrawingIntoPicture&) = delete;

    private:
        PreviewCompositor& m_compositor;
        QTransform m_base;
        QTransform m_baseInverse;
        QRectF m_area;
        DeviceClip m_clip;
        LaidPixels m_pixels;
        std::uint64_t m_painterDraws;
        bool m_streamsCopies;
    };
    static const PreviewLayer* firstChangingLayer(const PreviewLayer&);
    static bool holds(const PreviewLayer& layer, const PreviewLayer& descendant);
    // The latest change of the layers the pass below the barrier paints; false once it reached it.
    static bool latestRevisionBelow(const PreviewLayer&, const PreviewLayer* barrier, std::uint64_t& latest);
    void paintUnderlay(QPainter&, const PreviewLayer& root, double height, const PreviewLayer& barrier);
    // The tree from the underlay up, within the current clip.
    void paintFromUnderlay(QPainter&, const PreviewLayer& root, double height, const PreviewLayer* barrier);
    // The device pixels the layer's opaque contents are copied into whole, each layer from it up to
    // `within` (the root when none) placed on the device by `toDevice`; empty when it cannot tell. Right
    // after the underlay the barrier paints its contents: the underlay is left out where they cover it.
    // Asked for, the bands of the innermost rounded clip above and below that part which the contents
    // cover too (between its corners), or none.
    template<typename ToDevice>
    QRect coveredByContents(const PreviewLayer&, const PreviewLayer* within, const QPainter&, const ToDevice& toDevice,
        std::array<QRect, 2>* bandsAboveAndBelow = nullptr);
    QRect coveredInFlat(const PreviewLayer& turned, const QTransform& toFlat, const QPainter&, std::array<QRect, 2>* bandsAboveAndBelow = nullptr);
    // Adds to `covered` the device pixels where the projection of the turned layer's sublayers is opaque.
    void coveredByProjection(const PreviewLayer& turned, double height, const QPainter&, CoveredRows& covered);
    static QRect flatArea(const PreviewLayer& turned, const QTransform& device);
    static QTransform flatToDeviceOf(const PreviewLayer& turned, const QTransform& device, const QRect& area);
    // From the layer's coordinates to the device, as the paint places it.
    QTransform deviceTransformOf(const PreviewLayer&, double height) const;
    void paintShadow(QPainter&, const PreviewLayer&);
    void paintContents(QPainter&, const PreviewLayer&);
    // False when the layer's sublayers cannot be drawn flat (the layer itself turned), and are left to Qt.
    bool paintProjectedSublayers(QPainter&, const PreviewLayer&);
    bool drawFlat(ProjectedSublayers&, const PreviewLayer& turned, const QTransform& device, const QRect& area);
    static bool projectsSublayers(const PreviewLayer&);
    const ShadowPicture* shadowPicture(const PreviewLayer&, const QPainterPath& path, const QTransform& device);

    struct MaskRegions {
        QPainterPath mask;
        QTransform device;
        int count = -1;
        std::array<ClipRegion, 7> regions;
        std::uint64_t lastPaint = 0;
    };
    std::unordered_map<const PreviewLayer*, MaskRegions> m_maskRegions;
    std::unordered_map<const PreviewLayer*, CornerMasks> m_cornerMasks;
    // A corner's picture scaled by its coverage before it is laid over.
    mutable QImage m_cornerBlend;
    std::unordered_map<const PreviewLayer*, ShadowPicture> m_shadows;
    std::unordered_map<const PreviewLayer*, ScaledContents> m_contents;
    std::unordered_map<const PreviewLayer*, ProjectedSublayers> m_projections;
    // The layer whose sublayers are being drawn flat: its sublayer transform is left out of their placement.
    const PreviewLayer* m_flattened = nullptr;
    DeviceClip m_clip;
    // The pixels under the painter the compositor draws with at the moment.
    LaidPixels m_pixels;
    // What this paint drew through the painter (anything but device pictures it cut and laid itself):
    // a paint with none is followed by one in bands.
    mutable std::uint64_t m_painterDraws = 0;
    bool m_paintsInBands = false;
    std::uint64_t m_bandedPaints = 0;
    // Opaque pictures are copied into the painter's pixels past the cache, as a paint in bands copies
    // a whole frame's worth a band at a time.
    bool m_streamsCopies = false;
    // Shadows inside a turned layer are left out: a turned card casts its shadow through a layer of its own.
    bool m_insideProjection = false;
    std::uint64_t m_projectionRenders = 0;
    std::uint64_t m_paint = 0;
    QImage m_underlay;
    std::uint64_t m_underlayRevision = 0;
    double m_underlayRatio = 0;
    bool m_underlayIsOpaque = false;
    // The root's clip regions over the underlay, and whether it is opaque in all but their corners.
    std::array<ClipRegion, 7> m_underlayRegions;
    int m_underlayRegionCount = 0;
    bool m_underlayInsideIsOpaque = false;
    // What the barrier covers of the underlay's rows at this paint, where the underlay is left out.
    CoveredRows m_covered;
    std::uint64_t m_underlayRenders = 0;
    // The device transform of the painter's own coordinates: its pixel ratio and where the painted area
    // lies on the device.
    QTransform m_deviceBase;
    QTransform m_deviceBaseInverse;
    // The painted area in device pixels.
    QRectF m_deviceArea;
    std::uint64_t m_shadowRenders = 0;
    std::uint64_t m_contentsRenders = 0;
};

}
