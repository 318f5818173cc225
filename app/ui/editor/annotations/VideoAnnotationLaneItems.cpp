#include "app/ui/editor/annotations/VideoAnnotationLaneItems.h"

#include "app/model/coding/TimeFormatting.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShadowCache.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSSymbol.h"
#include "app/ui/kit/DesignSystem/DSTabularDigits.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

QColor labelColor() { return DS::Colors::resolved(DS::Colors::System::label); }
QColor secondaryColor() { return DS::Colors::resolved(DS::Colors::System::secondaryLabel); }

QRectF spanBox(QPointF origin, double width)
{
    return { origin.x(), origin.y(), width, VideoAnnotationLaneGeometry::chipHeight };
}

void paintSpan(QPainter& painter, const LiquidSpanChrome& chrome, QPointF origin)
{
    chrome.paint(painter, spanBox(origin, chrome.width));
}

double runWidth(const VideoAnnotationLabelRun& run, const QFontMetricsF& metrics)
{
    return run.symbol ? metrics.height() : DSTabularDigits::width(run.text, metrics);
}

}

LiquidSpanChrome VideoAnnotationChipView::chrome() const
{
    LiquidSpanChrome chrome;
    chrome.width = width;
    chrome.height = VideoAnnotationLaneGeometry::chipHeight;
    chrome.radius = radius;
    chrome.restFill = restFill;
    chrome.isSelected = selection == VideoAnnotationChipSelectionState::selected;
    chrome.isHovered = isHovered;
    chrome.isOutlined = selection == VideoAnnotationChipSelectionState::partial;
    chrome.isGrabbed = isGrabbed;
    chrome.showsHandles = width >= handlesWidth;
    chrome.opaqueBacking = isGrabbed;
    if (auto shown = caption()) {
        const double padding = captionPadding();
        chrome.content = [shown = std::move(*shown), padding](QPainter& painter, const QRectF& frame) {
            shown.paint(painter, frame.adjusted(padding, 0, -padding, 0));
        };
    }
    return chrome;
}

std::optional<LiquidSpanCaption> VideoAnnotationChipView::caption() const
{
    if (!(width >= symbolWidth))
        return std::nullopt;
    LiquidSpanCaption caption;
    caption.symbol = content.symbol;
    if (width >= textWidth && !content.label.empty())
        caption.text = QString::fromStdString(content.label);
    caption.isEmphasized = isLive || selection != VideoAnnotationChipSelectionState::none;
    caption.placement = LiquidSpanCaption::Placement::centered;
    caption.font = DS::Typography::caption();
    return caption;
}

double VideoAnnotationChipView::captionPadding() const
{
    return width >= textWidth && !content.label.empty() ? textPadding : 0;
}

void VideoAnnotationChipView::paint(QPainter& painter, QPointF origin) const { paintSpan(painter, chrome(), origin); }

QString VideoAnnotationOverflowView::text() const { return QStringLiteral("+%1").arg(count); }

LiquidSpanChrome VideoAnnotationOverflowView::chrome() const
{
    LiquidSpanChrome chrome;
    chrome.width = VideoAnnotationLaneGeometry::pillWidth;
    chrome.height = VideoAnnotationLaneGeometry::chipHeight;
    chrome.radius = VideoAnnotationChipView::radius;
    chrome.restFill = VideoAnnotationChipView::restFill;
    chrome.isSelected = isSelected;
    chrome.isHovered = isHovered;
    chrome.opaqueBacking = true;
    chrome.content = [shown = caption()](QPainter& painter, const QRectF& frame) { shown.paint(painter, frame); };
    return chrome;
}

LiquidSpanCaption VideoAnnotationOverflowView::caption() const
{
    LiquidSpanCaption caption;
    caption.text = text();
    caption.isEmphasized = isSelected;
    caption.font = DS::Typography::caption();
    const double room = VideoAnnotationLaneGeometry::pillWidth - 4;
    const double natural = QFontMetricsF(caption.font).horizontalAdvance(*caption.text);
    if (natural > room && natural > 0) {
        const double scale = std::max(room / natural, smallestTextScale);
        caption.font.setPointSizeF(caption.font.pointSizeF() * scale);
    }
    return caption;
}

void VideoAnnotationOverflowView::paint(QPainter& painter, QPointF origin) const { paintSpan(painter, chrome(), origin); }

double VideoAnnotationClickDotView::opacity() const
{
    const double amount = std::clamp(hoverAmount, 0.0, 1.0);
    return 0.3 + (0.7 - 0.3) * amount;
}

double VideoAnnotationClickDotView::scale() const
{
    if (reduceMotion)
        return 1;
    return 1 + (hoveredScale - 1) * std::clamp(hoverAmount, 0.0, 1.0);
}

void VideoAnnotationClickDotView::paint(QPainter& painter, QPointF centre) const
{
    if (!std::isfinite(centre.x()) || !std::isfinite(centre.y()))
        return;
    const double radius = diameter / 2 * scale();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DS::Colors::withOpacity(labelColor(), opacity()));
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
}

QFont VideoAnnotationFloatingLabel::font() { return DS::Typography::value(); }

QSizeF VideoAnnotationFloatingLabel::size() const
{
    const QFontMetricsF metrics(font());
    double width = 0;
    for (const auto& run : runs)
        width += runWidth(run, metrics);
    if (runs.size() > 1)
        width += spacing * static_cast<double>(runs.size() - 1);
    return { std::ceil(width + 2 * horizontalPadding), std::ceil(metrics.height() + 2 * verticalPadding) };
}

void VideoAnnotationFloatingLabel::paint(QPainter& painter, QPointF origin) const
{
    const QSizeF box = size();
    const QRectF frame(origin, box);
    const int cornerRadius = static_cast<int>(std::floor(box.height() / 2));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    DSShadowCache::shared().draw(painter, frame, cornerRadius, shadowRadius, DS::Colors::black(shadowOpacity), shadowOffset);
    const QPainterPath capsule = DSShapes::capsule(frame);
    painter.fillPath(capsule, DS::Colors::toQColor(DS::Glass::menuBackground));
    DSShapes::strokeInside(painter, frame, box.height() / 2, DS::Glass::bubbleStroke, 1);

    const QFont shownFont = font();
    const QFontMetricsF metrics(shownFont);
    painter.setFont(shownFont);
    double x = frame.left() + horizontalPadding;
    const double top = frame.top() + verticalPadding;
    for (const auto& run : runs) {
        const double width = runWidth(run, metrics);
        if (run.symbol) {
            const int side = static_cast<int>(std::lround(metrics.height() * 0.8));
            const QPixmap symbol = DSSymbol::pixmap(*run.symbol, side, run.color, painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
            painter.drawPixmap(QPointF(x + (width - side) / 2, top + (metrics.height() - side) / 2), symbol);
        } else {
            painter.setPen(run.color);
            DSTabularDigits::draw(painter, QPointF(x, top + metrics.ascent()), run.text, metrics);
        }
        x += width + spacing;
    }
    painter.restore();
}

VideoAnnotationFloatingLabel VideoAnnotationTimeBubble::label() const
{
    const QColor primary = labelColor();
    const QColor dimmed = secondaryColor();
    VideoAnnotationFloatingLabel label;
    label.runs.push_back({ QString::fromStdString(TimeFormatting::preciseTime(range.lowerBound)), {}, edited == VideoAnnotationLanePart::endEdge ? dimmed : primary });
    label.runs.push_back({ QStringLiteral("\u2013"), {}, dimmed });
    label.runs.push_back({ QString::fromStdString(TimeFormatting::preciseTime(range.upperBound)), {}, edited == VideoAnnotationLanePart::startEdge ? dimmed : primary });
    if (snapKind) {
        label.runs.push_back({ QStringLiteral("\u00B7"), {}, dimmed });
        label.runs.push_back({ QString::fromStdString(guideTitle(*snapKind)), {}, dimmed });
    }
    return label;
}

VideoAnnotationFloatingLabel VideoAnnotationClickLabel::label() const
{
    VideoAnnotationFloatingLabel label;
    label.runs.push_back({ {}, std::string("arrow.up.right"), secondaryColor() });
    label.runs.push_back({ QString::fromStdString(TimeFormatting::preciseTime(marker.displayTime)), {}, labelColor() });
    return label;
}

VideoAnnotationFloatingLabel VideoAnnotationOverflowLabel::label() const
{
    VideoAnnotationFloatingLabel label;
    label.runs.push_back({ QString::fromStdString(overflowText(count)), {}, labelColor() });
    return label;
}

double VideoAnnotationSnapGuideView::snapped(double x, double devicePixelRatio)
{
    const double ratio = std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1;
    return std::round(x * ratio) / ratio;
}

void VideoAnnotationSnapGuideView::paint(QPainter& painter) const
{
    if (!std::isfinite(lineX) || !(height > 0))
        return;
    painter.fillRect(QRectF(lineX - 0.5, 0, 1, height), DS::Colors::withOpacity(labelColor(), opacity));
}

std::string overflowText(int count)
{
    return fillPlaceholders(Localizer::shared().localizedString("%lld more"), { std::to_string(count) });
}

}
