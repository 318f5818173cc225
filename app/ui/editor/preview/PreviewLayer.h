#pragma once

#include "platform/geometry/Rect.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace kestrovane {

class PreviewCompositor;

// How a layer's contents fill its bounds: stretched, fitted within (letterboxed), or filling them with
// the overflow cut off.
enum class PreviewContentsGravity { resize, resizeAspect, resizeAspectFill };

// One layer of the preview's retained layer tree, painted by PreviewCompositor. Geometry is y up with
// the origin at the bottom-left of the parent, as the preview's layout is written: the position is where
// the anchor point (a fraction of the bounds, measured from the bottom-left) lies in the parent, and the
// transform turns the layer about that point. A layer has no implicit animations: each change shows at
// the next paint. Main thread only.
class PreviewLayer {
public:
    struct Shadow {
        QColor color = Qt::black;
        double opacity = 0;
        double radius = 3;
        // Up is positive, as every other y of the tree.
        Point offset { 0, -3 };
        // The shape that casts it; the layer's rounded bounds when none.
        std::optional<QPainterPath> path;
        bool operator==(const Shadow&) const = default;
    };

    explicit PreviewLayer(std::string name = {});
    virtual ~PreviewLayer();
    PreviewLayer(const PreviewLayer&) = delete;
    PreviewLayer& operator=(const PreviewLayer&) = delete;

    const std::string& name() const { return m_name; }

    // The tree.
    void addSublayer(std::shared_ptr<PreviewLayer>);
    void insertSublayer(std::shared_ptr<PreviewLayer>, std::size_t index);
    void removeFromSuperlayer();
    const std::vector<std::shared_ptr<PreviewLayer>>& sublayers() const { return m_sublayers; }
    PreviewLayer* superlayer() const { return m_superlayer; }

    // Geometry. The frame is the bounds placed in the parent; setting it places an untransformed layer.
    Rect frame() const;
    void setFrame(const Rect&);
    const Rect& bounds() const { return m_bounds; }
    void setBounds(const Rect& bounds)
    {
        if (m_bounds == bounds)
            return;
        m_bounds = bounds;
        touched();
    }
    Point position() const { return m_position; }
    void setPosition(Point position)
    {
        if (m_position == position)
            return;
        m_position = position;
        touched();
    }
    Point anchorPoint() const { return m_anchorPoint; }
    void setAnchorPoint(Point anchorPoint)
    {
        if (m_anchorPoint == anchorPoint)
            return;
        m_anchorPoint = anchorPoint;
        touched();
    }
    // A 2-D transform about the anchor point.
    const QTransform& transform() const { return m_transform; }
    void setTransform(const QTransform& transform)
    {
        if (m_transform == transform)
            return;
        m_transform = transform;
        touched();
    }
    // Applied to the sublayers about the anchor point; may carry perspective terms (a tilt).
    const QTransform& sublayerTransform() const { return m_sublayerTransform; }
    void setSublayerTransform(const QTransform& transform)
    {
        if (m_sublayerTransform == transform)
            return;
        m_sublayerTransform = transform;
        touched();
    }
    // From this layer's coordinates into its parent's.
    QTransform placement() const;
    // The same without the parent's sublayer transform: where the layer lies in its parent before that turns it.
    QTransform ownPlacement() const;
    // The sublayer transform about the anchor point, in this layer's coordinates.
    QTransform sublayerPlacement() const;
    // From this layer's coordinates into the root's, through every parent.
    QTransform transformToRoot() const;

    // Appearance.
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden)
    {
        if (m_hidden == hidden)
            return;
        m_hidden = hidden;
        touched();
    }
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity)
    {
        if (m_opacity == opacity)
            return;
        m_opacity = opacity;
        touched();
    }
    const std::optional<QColor>& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<QColor> color)
    {
        if (m_backgroundColor == color)
            return;
        m_backgroundColor = std::move(color);
        touched();
    }
    // Drawn upright into the bounds by the gravity; shared, never copied.
    const QImage& contents() const { return m_contents; }
    void setContents(QImage contents)
    {
        if (m_contents.cacheKey() == contents.cacheKey() && m_contents.isNull() == contents.isNull())
            return;
        m_contents = std::move(contents);
        touched();
    }
    // Whether every pixel of the contents has full alpha, as the one who sets them knows: where they
    // cover the layer, nothing beneath shows.
    bool contentsAreOpaque() const { return m_contentsAreOpaque; }
    void setContentsOpaque(bool opaque)
    {
        if (m_contentsAreOpaque == opaque)
            return;
        m_contentsAreOpaque = opaque;
        touched();
    }
    PreviewContentsGravity contentsGravity() const { return m_contentsGravity; }
    void setContentsGravity(PreviewContentsGravity gravity)
    {
        if (m_contentsGravity == gravity)
            return;
        m_contentsGravity = gravity;
        touched();
    }
    // Pixels of the contents per point, for a gravity that keeps the picture's size.
    double contentsScale() const { return m_contentsScale; }
    void setContentsScale(double scale)
    {
        if (m_contentsScale == scale)
            return;
        m_contentsScale = scale;
        touched();
    }
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius)
    {
        if (m_cornerRadius == radius)
            return;
        m_cornerRadius = radius;
        touched();
    }
    // Clips the contents and the sublayers to the rounded bounds (and hides the layer's shadow).
    bool masksToBounds() const { return m_masksToBounds; }
    void setMasksToBounds(bool masks)
    {
        if (m_masksToBounds == masks)
            return;
        m_masksToBounds = masks;
        touched();
    }
    // Clips the contents and the sublayers to a shape given in this layer's coordinates.
    const std::optional<QPainterPath>& mask() const { return m_mask; }
    void setMask(std::optional<QPainterPath> mask)
    {
        if (m_mask == mask)
            return;
        m_mask = std::move(mask);
        touched();
    }
    const Shadow& shadow() const { return m_shadow; }
    void setShadow(Shadow shadow)
    {
        if (m_shadow == shadow)
            return;
        m_shadow = std::move(shadow);
        touched();
    }

    // The bounds rounded by the corner radius (held to half the shorter side); made again only when
    // the bounds or the radius change.
    const QPainterPath& roundedBoundsPath() const;
    // The corner radius that path rounds by.
    double roundedBoundsRadius() const;

    // What the layer draws of its own between its contents and its sublayers, in its coordinates.
    virtual void drawOwnContent(QPainter&, PreviewCompositor&) const {}
    // Where that can draw, in its coordinates; nowhere for a layer that draws nothing of its own.
    virtual QRectF ownContentExtent() const;
    // Whether what it draws of its own at the painter's device transform is device pictures alone,
    // which cut themselves to the compositor's clip and need none of the painter's.
    virtual bool drawsOwnContentAsDevicePictures(const QTransform&) const { return false; }

    // Marks the first layer whose pixels change from frame to frame: everything painted before it is
    // kept by the compositor as one picture, made again only when one of those layers changes.
    bool changesEveryFrame() const { return m_changesEveryFrame; }
    void setChangesEveryFrame(bool changes)
    {
        if (m_changesEveryFrame == changes)
            return;
        m_changesEveryFrame = changes;
        touched();
    }
    // Rises with every change of the layer's own values or of its list of sublayers.
    std::uint64_t revision() const { return m_revision; }

protected:
    void touched();

private:
    std::string m_name;
    PreviewLayer* m_superlayer = nullptr;
    std::vector<std::shared_ptr<PreviewLayer>> m_sublayers;
    Rect m_bounds;
    Point m_position;
    Point m_anchorPoint { 0.5, 0.5 };
    QTransform m_transform;
    QTransform m_sublayerTransform;
    bool m_hidden = false;
    double m_opacity = 1;
    std::optional<QColor> m_backgroundColor;
    QImage m_contents;
    bool m_contentsAreOpaque = false;
    PreviewContentsGravity m_contentsGravity = PreviewContentsGravity::resize;
    double m_contentsScale = 1;
    double m_cornerRadius = 0;
    bool m_masksToBounds = false;
    std::optional<QPainterPath> m_mask;
    Shadow m_shadow;

    bool m_changesEveryFrame = false;
    std::uint64_t m_revision = 0;

    mutable QPainterPath m_roundedPath;
    mutable Rect m_roundedPathBounds = Rect::null();
    mutable double m_roundedPathRadius = -1;
};

}
