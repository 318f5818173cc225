#include "app/render/keystrokes/KeystrokeOverlayRenderer.h"

#include "platform/image/GaussianBlur.h"
#include "platform/image/ImageFormat.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <new>

namespace kestrovane::KeystrokeOverlayRenderer {

namespace {

double clampedScale(double overlayScale)
{
    return std::isfinite(overlayScale) ? std::clamp(overlayScale, 0.5, 2.0) : 1;
}

// Lengths are points of the reference frame: at 72 dots per inch a point is one pixel before the
// pixel scale, so fractional font sizes keep their size.
constexpr int pointDotsPerMeter = 2835;

// DejaVu Sans carries the arrow and key symbols that many sans-serif fonts lack.
QFont labelFont(double fontSize)
{
    QFont font;
    font.setFamilies({ "DejaVu Sans" });
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(std::max(1.0, fontSize));
    font.setWeight(QFont::Medium);
    font.setKerning(false);
    return font;
}

const QPaintDevice& pointDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, imagePixelFormat);
        image.setDotsPerMeterX(pointDotsPerMeter);
        image.setDotsPerMeterY(pointDotsPerMeter);
        return image;
    }();
    return device;
}

std::vector<std::string> nonEmpty(const std::vector<std::string>& tokens)
{
    std::vector<std::string> kept;
    std::copy_if(tokens.begin(), tokens.end(), std::back_inserter(kept), [](const std::string& token) { return !token.empty(); });
    return kept;
}

}

Metrics metrics(const std::vector<std::string>& tokens, double referenceHeight, double overlayScale)
{
    const double base = std::isfinite(referenceHeight) && referenceHeight > 1 ? 0.055 * referenceHeight : 0.055;
    Metrics m;
    const double h = std::max(1.0, clampedScale(overlayScale) * base);
    m.chipHeight = h;
    m.fontSize = 0.5 * h;
    m.cornerRadius = 0.28 * h;
    m.spacing = 0.16 * h;
    m.horizontalPadding = 0.28 * h;
    m.strokeWidth = std::max(0.5, 0.025 * h);
    m.bottomMargin = base;
    m.shadowRadius = 0.22 * h;
    m.shadowOffsetY = 0.08 * h;
    m.shadowPadding = m.shadowOffsetY + 2 * m.shadowRadius;
    const QFontMetricsF measure(labelFont(m.fontSize), &pointDevice());
    for (const std::string& token : tokens) {
        double label = token.empty() ? 0 : measure.horizontalAdvance(QString::fromStdString(token));
        m.chipWidths.push_back(token.empty() ? h : std::max(h, label + 2 * m.horizontalPadding));
    }
    if (!tokens.empty()) {
        for (double width : m.chipWidths)
            m.totalWidth += width;
        m.totalWidth += static_cast<double>(tokens.size() - 1) * m.spacing;
    }
    return m;
}

double fittedOverlayScale(const std::vector<std::string>& tokens, Size referenceSize, double overlayScale)
{
    double scale = clampedScale(overlayScale);
    const std::vector<std::string> kept = nonEmpty(tokens);
    const double width = referenceSize.width;
    const double height = referenceSize.height;
    if (kept.empty() || !std::isfinite(width) || !(width > 0) || !std::isfinite(height) || !(height > 0))
        return scale;
    for (int shrink = 0; shrink < 4; ++shrink) {
        const double total = metrics(kept, height, scale).totalWidth;
        if (total <= width)
            return scale;
        const double next = width / total * scale * 0.999;
        if (!std::isfinite(next) || !(next > 0) || !(next < scale))
            return scale;
        if (next <= 0.5)
            return 0.5;
        scale = next;
    }
    return scale;
}

QPainterPath continuousRoundedRectPath(const Rect& rect, double cornerRadius)
{
    QPainterPath path;
    const double r = std::min(0.5 * std::min(rect.width, rect.height), 1.5288 * cornerRadius);
    const double minX = rect.minX(), maxX = rect.maxX(), minY = rect.minY(), maxY = rect.maxY();
    if (!(r > 0)) {
        path.addRect(QRectF(minX, minY, maxX - minX, maxY - minY));
        return path;
    }
    const double c = 0.178 * r;
    path.moveTo(minX + r, minY);
    path.lineTo(maxX - r, minY);
    path.cubicTo(maxX - c, minY, maxX, minY + c, maxX, minY + r);
    path.lineTo(maxX, maxY - r);
    path.cubicTo(maxX, maxY - c, maxX - c, maxY, maxX - r, maxY);
    path.lineTo(minX + r, maxY);
    path.cubicTo(minX + c, maxY, minX, maxY - c, minX, maxY - r);
    path.lineTo(minX, minY + r);
    path.cubicTo(minX, minY + c, minX + c, minY, minX + r, minY);
    path.closeSubpath();
    return path;
}

std::optional<QImage> renderCG(const std::vector<std::string>& tokens, double opacity, double referenceHeight, double scale, double overlayScale)
{
    const std::vector<std::string> kept = nonEmpty(tokens);
    const double alpha = std::isnan(opacity) ? 0 : std::clamp(opacity, 0.0, 1.0);
    if (kept.empty() || !(alpha > 0))
        return std::nullopt;
    const double pixelScale = std::isfinite(scale) && scale > 0 ? scale : 1;
    const Metrics m = metrics(kept, referenceHeight, overlayScale);
    const double widthPixels = std::ceil((m.totalWidth + 2 * m.shadowPadding) * pixelScale);
    const double heightPixels = std::ceil((m.chipHeight + 2 * m.shadowPadding) * pixelScale);
    if (!(widthPixels > 0) || !(heightPixels > 0) || widthPixels > maximumBitmapSide || heightPixels > maximumBitmapSide)
        return std::nullopt;
    try {
        QImage chips(static_cast<int>(widthPixels), static_cast<int>(heightPixels), imagePixelFormat);
        if (chips.isNull())
            return std::nullopt;
        chips.fill(Qt::transparent);
        chips.setDotsPerMeterX(pointDotsPerMeter);
        chips.setDotsPerMeterY(pointDotsPerMeter);
        const QFont font = labelFont(m.fontSize);
        const QFontMetricsF measure(font, &pointDevice());
        {
            QPainter painter(&chips);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            painter.scale(pixelScale, pixelScale);
            painter.setFont(font);
            // Rows run down: the chips' top edge lies one padding and a chip height above the bottom.
            const double heightPoints = heightPixels / pixelScale;
            const double top = heightPoints - m.shadowPadding - m.chipHeight;
            double x = m.shadowPadding;
            for (std::size_t index = 0; index < kept.size(); ++index) {
                const Rect chip { x, top, m.chipWidths[index], m.chipHeight };
                const QPainterPath outline = continuousRoundedRectPath(chip, m.cornerRadius);
                QLinearGradient fill(QPointF(chip.midX(), chip.minY()), QPointF(chip.midX(), chip.maxY()));
                fill.setColorAt(0, QColor::fromRgbF(0.34f, 0.34f, 0.37f, 0.78f));
                fill.setColorAt(1, QColor::fromRgbF(0.1f, 0.1f, 0.12f, 0.74f));
                painter.fillPath(outline, fill);
                painter.save();
                painter.setClipPath(outline);
                painter.strokePath(continuousRoundedRectPath(chip.offsetBy(0, 1.1 * m.strokeWidth), m.cornerRadius),
                    QPen(QColor::fromRgbF(1, 1, 1, 0.22f), 1.3 * m.strokeWidth));
                painter.restore();
                painter.strokePath(outline, QPen(QColor::fromRgbF(0, 0, 0, 0.28f), m.strokeWidth));
                const QString label = QString::fromStdString(kept[index]);
                const double labelWidth = measure.horizontalAdvance(label);
                const double baseline = chip.minY() + (chip.height - (measure.ascent() + measure.descent())) / 2 + measure.ascent();
                painter.setPen(QColor::fromRgbF(1, 1, 1, 0.97f));
                painter.drawText(QPointF(chip.midX() - labelWidth / 2, baseline), label);
                x += m.chipWidths[index] + m.spacing;
            }
        }
        // One shadow under all chips together: their alpha, blurred, in black at 0.4, moved down.
        QImage shadow = chips.copy();
        if (shadow.isNull())
            return std::nullopt;
        {
            QPainter tint(&shadow);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(shadow.rect(), QColor::fromRgbF(0, 0, 0, 0.4f));
        }
        // A shadow's blur radius spans about two standard deviations.
        shadow = gaussianBlurred(shadow, m.shadowRadius / 2);
        QImage row(chips.size(), imagePixelFormat);
        if (shadow.isNull() || row.isNull())
            return std::nullopt;
        row.fill(Qt::transparent);
        QPainter painter(&row);
        painter.setOpacity(alpha);
        painter.drawImage(QPointF(0, m.shadowOffsetY), shadow);
        painter.drawImage(0, 0, chips);
        painter.end();
        return row;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

ExportFrameCompositor::PlacementTransform popTransform(double scale, Point translation, Size rasterSize)
{
    if (!std::isfinite(scale) || !(scale > 0) || scale == 1)
        return { 1, translation.x, translation.y };
    const Point centre { translation.x + rasterSize.width / 2, translation.y + rasterSize.height / 2 };
    return { scale, scale * translation.x + centre.x * (1 - scale), scale * translation.y + centre.y * (1 - scale) };
}

}
