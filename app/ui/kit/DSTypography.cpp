#include "app/ui/kit/DSTypography.h"

#include "app/render/SvgArtwork.h"

#include <QPainter>

namespace kestrovane {

namespace {

QFont font(int pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

}

QFont DS::Typography::dialogTitle() { return font(17, QFont::DemiBold); }
QFont DS::Typography::title() { return font(15, QFont::DemiBold); }
QFont DS::Typography::sectionTitle() { return font(13, QFont::DemiBold); }
QFont DS::Typography::body() { return font(13, QFont::Normal); }
QFont DS::Typography::label() { return font(13, QFont::Medium); }
QFont DS::Typography::caption() { return font(11, QFont::Normal); }
QFont DS::Typography::badge() { return font(11, QFont::DemiBold); }
QFont DS::Typography::controlLabel() { return font(13, QFont::Medium); }
QFont DS::Typography::value() { return font(11, QFont::Medium); }
QFont DS::Typography::controlValue() { return font(12, QFont::Medium); }

QFont DS::Icon::hero() { return font(18, QFont::Normal); }
QFont DS::Icon::control() { return font(14, QFont::DemiBold); }

QPixmap DS::Icon::symbol(std::string_view name, const QFont& iconFont, const QColor& color, qreal devicePixelRatio)
{
    const auto artwork = SvgArtwork::load(name);
    if (!artwork)
        return {};
    const int side = iconFont.pixelSize() > 0 ? iconFont.pixelSize() : 16;
    QPixmap pixmap(QSize(side, side) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    artwork->draw(painter, QRectF(0, 0, side, side));
    // The symbols are drawn in black on clear: their coverage takes the colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(0, 0, side, side), color);
    return pixmap;
}

}
