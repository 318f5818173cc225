#include "app/render/annotations/RGBAColorDrawing.h"

namespace kestrovane {

QColor cgColor(const RGBAColor& color)
{
    RGBAColor normal = color.normalized();
    return QColor::fromRgbF(static_cast<float>(normal.r), static_cast<float>(normal.g), static_cast<float>(normal.b), static_cast<float>(normal.a));
}

}
