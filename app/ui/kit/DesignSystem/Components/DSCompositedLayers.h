#pragma once

#include "app/model/coding/RGBAColor.h"

#include <QImage>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>

class QPainter;

namespace kestrovane {

// A shadow as the kit's surfaces give it: colour, blur radius and offset, in points.
struct DSShadow {
    RGBAColor color;
    int blurRadius = 0;
    QPointF offset;

    bool operator==(const DSShadow&) const = default;
};

// Layered surfaces drawn the way the kit composites them: the layers are flattened into one picture
// first, and each shadow is then cast once by that picture's silhouette (its coverage, so a faint
// plate casts a faint shadow and a bright rim a glow), never by each layer. Shadows are painted behind
// the picture and reach past its bounds. Main thread only.
class DSCompositedLayers {
public:
    using Layers = std::function<void(QPainter&, const QRectF&)>;

    static DSCompositedLayers& shared();

    // How far the shadows reach past the bounds on each side.
    static QMarginsF reach(std::span<const DSShadow>, qreal devicePixelRatio = 1);

    enum class Part { shadowsAndLayers, shadows, layers };

    // With a key, the picture and its shadows are made once for each key, size and pixel ratio and
    // then reused: the key names everything the layers depend on besides the size. Without one (the
    // frames of an animation, each drawn once) they are made for this paint alone.
    void paint(QPainter&, const QRectF& bounds, const std::optional<std::string>& key, const Layers&, std::span<const DSShadow>,
        Part = Part::shadowsAndLayers);

    std::size_t renderCount() const { return m_renders; }

private:
    static QImage flatten(const QRectF& bounds, qreal devicePixelRatio, const Layers&);
    static void draw(QPainter&, const QRectF& bounds, const QImage& picture, std::span<const DSShadow>, bool cached, Part);

    std::map<std::tuple<std::string, int, int, qreal>, QImage> m_pictures;
    std::size_t m_renders = 0;
};

}
