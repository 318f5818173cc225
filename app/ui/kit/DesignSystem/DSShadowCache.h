#pragma once

#include "app/model/coding/RGBAColor.h"

#include <QImage>
#include <QSize>
#include <QSizeF>

#include <cstddef>
#include <map>
#include <tuple>

class QPainter;

namespace kestrovane {

// The soft shadow of a rounded shape, rendered once for each size, corner radius, blur radius and
// colour and then reused: the shape's silhouette in the colour, blurred with a Gaussian of sigma half
// the blur radius. The picture reaches beyond the shape by the margin on every side, so a component
// draws it into its own margin. Main thread only.
class DSShadowCache {
public:
    struct Key {
        QSize size;
        int cornerRadius;
        int blurRadius;
        RGBAColor color;

        bool operator<(const Key&) const;
    };

    static DSShadowCache& shared();

    // The blur reaches this far past the shape.
    static int margin(int blurRadius);
    const QImage& shadow(const Key&);
    // Draws the shadow of a shape with these bounds, moved by the offset.
    void draw(QPainter&, const QRectF& shapeBounds, int cornerRadius, int blurRadius, const RGBAColor&, QPointF offset);

    // The shadow a flattened picture casts: its coverage in the colour, blurred as above (the blur
    // radius in points, so in device pixels it grows with the picture's pixel ratio). It reaches
    // margin(blur in device pixels) device pixels past the picture on every side and keeps the
    // picture's pixel ratio. Reused while the picture's pixels stay the same.
    const QImage& shadow(const QImage& picture, int blurRadius, const RGBAColor&);
    // The same, made anew on each call (for pictures drawn only once).
    static QImage castShadow(const QImage& picture, int blurRadius, const RGBAColor&);
    // How far such a shadow reaches past the picture, in points.
    static qreal reach(int blurRadius, qreal devicePixelRatio);

    // A content's drop shadow blurred by the rule the export compositor's drop shadow follows, so that a
    // preview and its export agree: a Gaussian whose sigma is the blur radius (both in device pixels).
    static double dropShadowSigma(double blurRadius);
    // How far that shadow reaches past its shape, in points: three sigmas and a pixel.
    static double dropShadowReach(double blurRadius);
    struct DropShadowKey {
        QSizeF size;
        double cornerRadius = 0;
        double blurRadius = 0;
        RGBAColor color;
        double devicePixelRatio = 1;

        bool operator<(const DropShadowKey&) const;
    };
    // The drop shadow of a rounded shape (continuous corners) of this size in points, rendered once per
    // key: the picture covers the shape grown by dropShadowReach on every side, at the key's pixel ratio
    // (a wide blur is made on a reduced picture and carries the smaller ratio, so it draws enlarged).
    // Null for an empty or non-finite size.
    const QImage& dropShadow(const DropShadowKey&);

    std::size_t renderCount() const { return m_renders; }

private:
    using PictureKey = std::tuple<qint64, int, double, double, double, double>;

    std::map<Key, QImage> m_images;
    std::map<PictureKey, QImage> m_cast;
    std::map<DropShadowKey, QImage> m_dropShadows;
    std::size_t m_renders = 0;
};

}
