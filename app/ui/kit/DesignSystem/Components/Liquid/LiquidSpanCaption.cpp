#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSpanCaption.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSSymbol.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

bool hasText(const std::optional<QString>& text) { return text && !text->isEmpty(); }

bool hasSymbol(const std::optional<std::string>& symbol) { return symbol && !symbol->empty(); }

}

double LiquidSpanCaption::symbolSide() const
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return QFontMetricsF(font).height();
}

QSizeF LiquidSpanCaption::naturalSize() const
{
    const QFontMetricsF metrics(font);
    double width = 0;
    double height = 0;
    if (hasSymbol(symbol)) {
        width += symbolSide();
        height = symbolSide();
    }
    if (hasText(text)) {
        if (width > 0)
            width += spacing;
        width += metrics.horizontalAdvance(*text);
        height = std::max(height, metrics.height());
    }
    return { width, height };
}

LiquidSpanCaption::Layout LiquidSpanCaption::layout(const QRectF& space) const
{
    Layout result;
    if (!space.isValid() || (!hasSymbol(symbol) && !hasText(text)))
        return result;
    const QFontMetricsF metrics(font);
    const QSizeF natural = naturalSize();
    const double width = std::min(natural.width(), space.width());
    double x = placement == Placement::leading ? space.left() : space.center().x() - width / 2;
    const double right = x + width;
    const double centreY = space.center().y();
    if (hasSymbol(symbol)) {
        const double side = std::min(symbolSide(), std::max(0.0, right - x));
        result.symbol = QRectF(x, centreY - symbolSide() / 2, side, symbolSide());
        x += symbolSide() + spacing;
    }
    if (hasText(text)) {
        const double textWidth = std::max(0.0, right - x);
        result.shownText = metrics.elidedText(*text, Qt::ElideRight, textWidth);
        if (!result.shownText.isEmpty())
            result.text = QRectF(x, centreY - metrics.height() / 2, textWidth, metrics.height());
    }
    return result;
}

void LiquidSpanCaption::paint(QPainter& painter, const QRectF& space) const
{
    const Layout parts = layout(space);
    const QColor colour = DS::Colors::resolved(DS::Colors::System::label, opacity());
    if (parts.symbol && parts.symbol->width() >= symbolSide()) {
        const int side = static_cast<int>(std::lround(symbolSide()));
        const QPixmap picture = DSSymbol::pixmap(*symbol, side, colour, painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
        painter.drawPixmap(parts.symbol->topLeft(), picture);
    }
    if (parts.text) {
        painter.save();
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(*parts.text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, parts.shownText);
        painter.restore();
    }
}

}
