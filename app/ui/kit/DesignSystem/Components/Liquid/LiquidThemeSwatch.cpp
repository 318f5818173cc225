#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidThemeSwatch.h"

#include "app/model/look/CanvasBackgroundPicture.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/SwatchFillImage.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "platform/text/Localizer.h"

#include <QPainter>

#include <cmath>
#include <map>

namespace kestrovane {

namespace {

// Each preset's picture, scaled once to the swatches' pixel size and shared by every swatch showing it.
const QImage& swatchPicture(CanvasBackgroundPreset preset, int pixelSize)
{
    static std::map<CanvasBackgroundPreset, QImage> pictures;
    QImage& picture = pictures[preset];
    if (picture.isNull() || std::max(picture.width(), picture.height()) < pixelSize) {
        const std::optional<QImage> full = CanvasBackgroundPicture::cgImage(preset);
        if (full && !full->isNull())
            picture = full->scaled(pixelSize, pixelSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    }
    return picture;
}

}

LiquidThemeSwatch::LiquidThemeSwatch(CanvasBackgroundPreset preset, std::function<void()> onTap, QWidget* parent)
    : LiquidSwatch(std::move(onTap), parent)
    , m_preset(preset)
    , m_imageName(CanvasBackgroundPicture::resourceName(preset))
{
    const QString label = QString::fromStdString(Localizer::shared().localizedString("Background image"));
    setAccessibleName(label);
    setToolTip(label);
}

std::pair<RGBAColor, qreal> LiquidThemeSwatch::border() const
{
    if (isSwatchSelected())
        return { DS::Glass::Surface::activeBorder, 1.5 };
    const double brighten = 1 + 0.6 * hoverAmount();
    return { DS::Colors::withOpacity(DS::Glass::imageSwatchEdge, brighten), 1 };
}

void LiquidThemeSwatch::paintContent(QPainter& painter, const QRectF& tile)
{
    const int pixels = int(std::ceil(tile.width() * painter.device()->devicePixelRatioF()));
    painter.save();
    painter.setClipPath(DSShapes::roundedRectangle(tile, radius), Qt::IntersectClip);
    const QImage& picture = swatchPicture(m_preset, pixels);
    if (picture.isNull())
        painter.fillRect(tile, DS::Colors::toQColor(DS::Glass::cardFill));
    else
        SwatchFillImage::paint(painter, picture, tile);
    painter.restore();
}

}
