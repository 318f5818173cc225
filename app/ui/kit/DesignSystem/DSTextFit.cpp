#include "app/ui/kit/DesignSystem/DSTextFit.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace kestrovane::DSTextFit {

namespace {

QFont sized(QFont font, int pixels)
{
    font.setPixelSize(std::max(1, pixels));
    return font;
}

bool fits(const QString& text, const QFont& font, int width)
{
    return QFontMetrics(font).horizontalAdvance(text) <= width;
}

}

QFont scaled(const QFont& font, double factor)
{
    QFont result = font;
    if (font.pointSizeF() > 0)
        result.setPointSizeF(font.pointSizeF() * factor);
    else if (font.pixelSize() > 0)
        result.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * factor))));
    return result;
}

Fitted fit(const QString& text, const QFont& font, int width, double minimumScaleFactor, Qt::TextElideMode mode)
{
    const int natural = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
    const double factor = std::isfinite(minimumScaleFactor) ? std::clamp(minimumScaleFactor, 0.0, 1.0) : 1.0;
    const int smallest = std::max(1, static_cast<int>(std::ceil(natural * factor)));
    for (int pixels = natural; pixels >= smallest; --pixels) {
        const QFont candidate = sized(font, pixels);
        if (fits(text, candidate, width))
            return { candidate, text };
    }
    const QFont smallestFont = sized(font, smallest);
    return { smallestFont, QFontMetrics(smallestFont).elidedText(text, mode, std::max(0, width)) };
}

}
