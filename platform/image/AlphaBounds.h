#pragma once

#include <QImage>
#include <QRect>

#include <optional>
#include <stop_token>

namespace kestrovane {

// The smallest rectangle holding every pixel whose alpha is not 0 (any non-zero alpha is content),
// in pixels with the origin at the top-left corner; an empty rectangle for a fully transparent
// picture. Pictures of our 32-bit layouts are read as they are; any other is drawn first into rows
// of premultiplied RGBA8888. None when a stop was asked for (checked before every 32nd row) or the
// drawing cannot be made.
std::optional<QRect> alphaContentBounds(const QImage&, std::stop_token = {});

// Whether every pixel of the picture has full alpha: a picture without an alpha channel always, one of
// the ARGB32 layouts by its pixels, any other by its pixels drawn as ARGB32. A null picture is not.
bool isFullyOpaque(const QImage&);

// The same for the pixels of the picture within the rectangle (cut to the picture); an empty part has
// none that is not.
bool isFullyOpaque(const QImage&, const QRect& within);

}
