#include "app/ui/editor/inspector/LiquidStyleThumb.h"

#include "app/model/look/CanvasBackgroundPicture.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/GradientPreview.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShadowCache.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "platform/image/GaussianBlur.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

namespace kestrovane {

namespace {

// Thumbnails are at most a few dozen points; the picture is kept at a size that stays sharp in them.
constexpr QSize keptPictureSize { 240, 160 };
constexpr int screenShadowBlur = 2;
constexpr QPointF screenShadowOffset { 0, 1 };

QLinearGradient thumbGradient(const QRectF& area, const std::vector<RGBAColor>& colors, double angle)
{
    const auto [from, to] = GradientPreviewRules::endpoints(std::isfinite(angle) ? angle : LiquidStyleThumb::fallbackAngle);
    const auto shown = LiquidStyleThumb::gradientColors(colors);
    std::vector<DSShapes::GradientStop> stops;
    if (shown.size() == 1)
        stops = { { shown.front(), 0 }, { shown.front(), 1 } };
    for (std::size_t index = 0; shown.size() > 1 && index < shown.size(); ++index)
        stops.push_back({ shown[index], static_cast<double>(index) / static_cast<double>(shown.size() - 1) });
    return DSShapes::linearGradient(area, from, to, stops);
}

// The gradient drawn on a transparent ground with room around it, blurred, so that its edges fade out.
QImage blurredGround(const QSizeF& inner, double sigma, int margin, const std::vector<RGBAColor>& colors)
{
    QImage picture(inner.toSize() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return picture;
    picture.fill(Qt::transparent);
    const QRectF innerRect(QPointF(margin, margin), inner);
    {
        QPainter ground(&picture);
        ground.fillRect(innerRect, thumbGradient(innerRect, colors, LiquidStyleThumb::fallbackAngle));
    }
    QImage blurred = gaussianBlurred(picture, sigma);
    return blurred.isNull() ? picture : blurred;
}

// A blurred ground for its colours, size and scale, made once: rows repaint on every step of their
// highlight, and a blur per paint would cost each step far more than the rest of the row.
const QImage& keptBlurredGround(const QSizeF& inner, double sigma, int margin, const std::vector<RGBAColor>& colors)
{
    using Key = std::tuple<std::vector<std::array<double, 4>>, int, int, double>;
    static std::map<Key, QImage> kept;
    std::vector<std::array<double, 4>> shown;
    for (const auto& color : LiquidStyleThumb::gradientColors(colors))
        shown.push_back({ color.r, color.g, color.b, color.a });
    Key key { std::move(shown), inner.toSize().width(), inner.toSize().height(), sigma };
    if (const auto found = kept.find(key); found != kept.end())
        return found->second;
    // Only the few looks a menu shows at once are worth keeping.
    if (kept.size() >= 32)
        kept.clear();
    return kept.emplace(std::move(key), blurredGround(inner, sigma, margin, colors)).first->second;
}

void paintBlurred(QPainter& painter, const QRectF& area, const std::vector<RGBAColor>& colors)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const double sigma = LiquidStyleThumb::blurRadius * ratio;
    const int margin = static_cast<int>(std::ceil(3 * sigma));
    const QSizeF inner(std::ceil(area.width() * ratio), std::ceil(area.height() * ratio));
    const QImage& ground = keptBlurredGround(inner, sigma, margin, colors);
    if (ground.isNull())
        return;
    painter.drawImage(area, ground, QRectF(QPointF(margin, margin), inner));
    painter.fillRect(area, DS::Colors::toQColor(DS::Overlay::light));
}

void paintPicture(QPainter& painter, const QRectF& area, const QImage* picture, const std::vector<RGBAColor>& fallback)
{
    if (!picture || picture->isNull()) {
        painter.fillRect(area, thumbGradient(area, fallback, LiquidStyleThumb::fallbackAngle));
        return;
    }
    const QSizeF size = QSizeF(picture->size()) / picture->devicePixelRatio();
    const auto fill = CanvasBackgroundPicture::aspectFill({ size.width(), size.height() }, { area.left(), area.top(), area.width(), area.height() });
    if (!fill)
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(fill->dx, fill->dy, size.width() * fill->scale, size.height() * fill->scale), *picture);
    painter.restore();
}

void paintBackground(QPainter& painter, const QRectF& area, const CanvasPolishBackgroundValue& background, const QImage* presetPicture)
{
    std::visit(
        [&](const auto& value) {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, CanvasPolishBackground::Solid>)
                painter.fillRect(area, DS::Colors::toQColor(value.color.normalized()));
            else if constexpr (std::is_same_v<Case, CanvasPolishBackground::Gradient>)
                painter.fillRect(area, thumbGradient(area, value.colors, value.angle));
            else if constexpr (std::is_same_v<Case, CanvasPolishBackground::Blur>)
                paintBlurred(painter, area, value.fallbackColors);
            else
                paintPicture(painter, area, presetPicture, {});
        },
        background);
}

}

QRectF LiquidStyleThumb::screenRect(const QRectF& frame)
{
    const QSizeF size(frame.width() * screenWidthFraction, frame.height() * screenHeightFraction);
    return { frame.center() - QPointF(size.width() / 2, size.height() / 2), size };
}

std::vector<RGBAColor> LiquidStyleThumb::gradientColors(const std::vector<RGBAColor>& colors)
{
    if (colors.empty())
        return { DS::Colors::neutralWash().normalized() };
    std::vector<RGBAColor> shown;
    shown.reserve(colors.size());
    for (const auto& color : colors)
        shown.push_back(color.normalized());
    return shown;
}

void LiquidStyleThumb::paint(QPainter& painter, const QRectF& frame, const CanvasPolishThumbnail& thumbnail)
{
    const auto* preset = std::get_if<CanvasPolishBackground::Preset>(&thumbnail.background);
    paint(painter, frame, thumbnail, preset ? presetPicture(preset->preset) : nullptr);
}

void LiquidStyleThumb::paint(QPainter& painter, const QRectF& frame, const CanvasPolishThumbnail& thumbnail, const QImage* picture)
{
    if (!(frame.width() > 0) || !(frame.height() > 0))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath card = DSShapes::roundedRectangle(frame, cornerRadius);
    painter.setClipPath(card, Qt::IntersectClip);
    painter.save();
    painter.setClipRect(frame, Qt::IntersectClip);
    paintBackground(painter, frame, thumbnail.background, picture);
    painter.restore();
    const QRectF screen = screenRect(frame);
    DSShadowCache::shared().draw(painter, screen, static_cast<int>(screenCornerRadius), screenShadowBlur, DS::Glass::presetCardScreenShadow,
        screenShadowOffset);
    painter.fillPath(DSShapes::roundedRectangle(screen, screenCornerRadius), DS::Colors::toQColor(DS::Glass::presetScreenClean));
    painter.setClipping(false);
    DSShapes::strokeInside(painter, frame, cornerRadius, DS::Glass::presetCardEdge, 1);
    painter.restore();
}

const QImage* LiquidStyleThumb::presetPicture(CanvasBackgroundPreset preset)
{
    static std::map<CanvasBackgroundPreset, std::optional<QImage>> pictures;
    auto found = pictures.find(preset);
    if (found == pictures.end()) {
        std::optional<QImage> picture = CanvasBackgroundPicture::cgImage(preset);
        if (picture && !picture->isNull() && (picture->width() > keptPictureSize.width() || picture->height() > keptPictureSize.height()))
            picture = picture->scaled(keptPictureSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        if (picture && picture->isNull())
            picture.reset();
        found = pictures.emplace(preset, std::move(picture)).first;
    }
    return found->second ? &*found->second : nullptr;
}

LiquidStyleThumbView::LiquidStyleThumbView(CanvasPolishThumbnail thumbnail, QWidget* parent)
    : QWidget(parent)
    , m_thumbnail(std::move(thumbnail))
{
    setFixedSize(LiquidStyleThumb::frameSize.toSize());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void LiquidStyleThumbView::setThumbnail(CanvasPolishThumbnail thumbnail)
{
    m_thumbnail = std::move(thumbnail);
    update();
}

void LiquidStyleThumbView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    LiquidStyleThumb::paint(painter, rect(), m_thumbnail);
}

}
