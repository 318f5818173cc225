#include "app/ui/preview/ScreenshotPreviewMediaInfoBar.h"

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidFloatingBarBackground.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTabularDigits.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/preview/ScreenshotPreviewCardLook.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kestrovane {

namespace {

QColor white(double opacity)
{
    return DS::Colors::toQColor(DS::Colors::white(0.96 * opacity));
}

QSizeF pillSize(qreal contentWidth, qreal contentHeight)
{
    return { std::ceil(contentWidth) + 2 * ScreenshotPreviewMediaInfoBar::horizontalPadding,
        std::ceil(contentHeight) + 2 * ScreenshotPreviewMediaInfoBar::verticalPadding };
}

qreal symbolSide()
{
    return DS::Typography::caption().pixelSize();
}

}

ScreenshotPreviewMediaInfoBar ScreenshotPreviewMediaInfoBar::of(const ScreenshotPreviewStackStore::Entry::Video& video, const Localizer& localizer)
{
    return { .duration = QString::fromStdString(ScreenshotPreviewCardLook::durationText(video.duration, localizer)),
        .size = QString::fromStdString(ScreenshotPreviewCardLook::sizeText(video.fileSizeBytes, localizer)) };
}

QRectF ScreenshotPreviewMediaInfoBar::durationPill(const QRectF& picture) const
{
    const QFontMetricsF metrics(DS::Typography::toolbar());
    const QSizeF size = pillSize(symbolSide() + symbolSpacing + DSTabularDigits::width(duration, metrics), std::max(metrics.height(), symbolSide()));
    return { QPointF(picture.left() + inset, picture.bottom() - inset - size.height()), size };
}

QRectF ScreenshotPreviewMediaInfoBar::sizePill(const QRectF& picture) const
{
    const QFontMetricsF metrics(DS::Typography::toolbar());
    const QSizeF size = pillSize(DSTabularDigits::width(this->size, metrics), metrics.height());
    return { QPointF(picture.right() - inset - size.width(), picture.bottom() - inset - size.height()), size };
}

void ScreenshotPreviewMediaInfoBar::paint(QPainter& painter, const QRectF& picture) const
{
    const QFont font = DS::Typography::toolbar();
    const QFontMetricsF metrics(font);
    const LiquidFloatingBarBackground glass { pillRadius };
    const auto drawText = [&](const QRectF& pill, qreal left, const QString& text, double opacity) {
        painter.setFont(font);
        painter.setPen(white(opacity));
        const qreal baseline = pill.center().y() + (metrics.ascent() - metrics.descent()) / 2;
        DSTabularDigits::draw(painter, QPointF(left, baseline), text, metrics);
    };

    const QRectF timePill = durationPill(picture);
    glass.paint(painter, timePill);
    const qreal side = symbolSide();
    const qreal symbolLeft = timePill.left() + horizontalPadding + 0.5;
    const QPixmap symbol = DS::Icon::symbol("play.fill", DS::Typography::caption(), white(0.95), painter.device()->devicePixelRatioF());
    painter.drawPixmap(QRectF(symbolLeft, timePill.center().y() - side / 2, side, side), symbol, QRectF(symbol.rect()));
    drawText(timePill, timePill.left() + horizontalPadding + side + symbolSpacing, duration, 0.92);

    const QRectF bytesPill = sizePill(picture);
    glass.paint(painter, bytesPill);
    drawText(bytesPill, bytesPill.left() + horizontalPadding, size, 0.9);
}

}
