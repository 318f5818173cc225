#include "app/render/captions/CaptionRenderer.h"

#include "app/render/annotations/RGBAColorDrawing.h"
#include "app/render/annotations/TextLayoutDevice.h"
#include "app/render/annotations/TranscriptTypography.h"

#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace kestrovane::CaptionRenderer {

namespace {

constexpr double canonicalHeight = 1080;
constexpr double maximumBitmapSide = 8192;
constexpr int balancingSteps = 12;
// The outline's stroke, as a share of the font size.
constexpr double outlineStrokeShare = 0.06;

bool isBlank(const std::string& text)
{
    return text.find_first_not_of(" \t\n\r\v\f") == std::string::npos;
}

// One trial layout of the text at a width: its lines, its widest line and its height.
struct MeasuredText {
    std::vector<LineRange> lineRanges;
    double width = 0;
    double height = 0;
};

// Text layouts are never shared between threads: each measurement makes and drops its own.
class TextBlock {
public:
    TextBlock(const AttributedText& text, double width)
        : m_device(textLayoutDevice())
        , m_layout(text.text, text.font, &m_device)
    {
        QTextOption option(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_layout.setTextOption(option);
        m_layout.beginLayout();
        double y = 0;
        for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height() + text.lineSpacing;
            m_measured.lineRanges.push_back({ line.textStart(), line.textLength() });
            m_measured.width = std::max(m_measured.width, line.naturalTextWidth());
            m_measured.height = y - text.lineSpacing;
        }
        m_layout.endLayout();
    }

    const MeasuredText& measured() const { return m_measured; }

    // The outlines of every glyph, placed as laid out.
    QPainterPath glyphPath() const
    {
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        for (const QGlyphRun& run : m_layout.glyphRuns()) {
            const QRawFont font = run.rawFont();
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype index = 0; index < indexes.size() && index < positions.size(); ++index)
                path.addPath(font.pathForGlyph(indexes[index]).translated(positions[index]));
        }
        return path;
    }

private:
    QImage m_device;
    QTextLayout m_layout;
    MeasuredText m_measured;
};

// The block of text that fits a width: its size in whole units plus a margin, or none when its lines
// would be taller than allowed or would not all fit.
struct FittedBlock {
    std::vector<LineRange> lineRanges;
    double width = 0;
    double height = 0;
};

std::optional<FittedBlock> fit(const AttributedText& text, double width, double maximumHeight)
{
    const MeasuredText suggested = TextBlock(text, width).measured();
    const double height = std::ceil(suggested.height) + 2;
    if (height > maximumHeight)
        return std::nullopt;
    const double fittedWidth = std::min(std::ceil(suggested.width) + 2, width);
    const MeasuredText laidOut = TextBlock(text, fittedWidth).measured();
    if (laidOut.height > height)
        return std::nullopt;
    return FittedBlock { laidOut.lineRanges, fittedWidth, height };
}

// Narrows the block as far as it keeps its number of lines, so a wrapped caption has lines of similar
// length instead of a short last line.
FittedBlock balance(const AttributedText& text, const FittedBlock& trial, double maximumHeight)
{
    if (trial.lineRanges.size() < 2)
        return trial;
    double low = 1;
    double high = trial.width;
    FittedBlock best = trial;
    for (int step = 0; step < balancingSteps; ++step) {
        const double middle = (low + high) / 2;
        auto candidate = fit(text, middle, maximumHeight);
        if (!candidate || candidate->lineRanges.size() > trial.lineRanges.size()) {
            low = middle;
            continue;
        }
        high = middle;
        best = std::move(*candidate);
    }
    return best;
}

double bottomMargin(std::optional<double> keystrokeScale)
{
    if (!keystrokeScale)
        return 70.2;
    const double k = std::isfinite(*keystrokeScale) ? std::clamp(*keystrokeScale, 0.5, 2.0) : 1;
    return (0.085 + 0.055 * k) * canonicalHeight;
}

QColor plateColor(CaptionAppearance::Style style)
{
    return style == CaptionAppearance::Style::lightBackground ? QColor::fromRgbF(0.96f, 0.96f, 0.98f, 0.94f)
                                                              : QColor::fromRgbF(0.035f, 0.035f, 0.045f, 0.87f);
}

QColor textColor(const CaptionAppearance& appearance)
{
    if (const auto& color = appearance.textColor()) {
        QColor opaque = cgColor(*color);
        opaque.setAlphaF(1);
        return opaque;
    }
    return cgColor(automaticTextColor(appearance.style()));
}

}

RGBAColor automaticTextColor(CaptionAppearance::Style style)
{
    return style == CaptionAppearance::Style::lightBackground ? RGBAColor { 0.12, 0.12, 0.14, 1 } : RGBAColor { 1, 1, 1, 1 };
}

AttributedText attributedText(const std::string& text, double fontSize, const std::optional<std::string>& language, const CaptionAppearance& appearance)
{
    QFont font = TranscriptTypography::font(fontSize, QFont::DemiBold, language.value_or(std::string()));
    // Unhinted outlines scale exactly, so a layout holds at every pixel scale it is drawn at.
    font.setHintingPreference(QFont::PreferNoHinting);
    return { QString::fromStdString(text), font, textColor(appearance), 0.12 * fontSize };
}

std::optional<Layout> layout(const std::string& text, Size canvasSize, std::optional<double> keystrokeScale,
    const std::optional<std::string>& language, const CaptionAppearance& appearance)
{
    if (isBlank(text) || !std::isfinite(canvasSize.width) || !std::isfinite(canvasSize.height) || !(canvasSize.width > 0)
        || !(canvasSize.height > 0))
        return std::nullopt;
    const double t = appearance.scale();
    if (!std::isfinite(t) || t < CaptionAppearance::minimumScale || t > CaptionAppearance::maximumScale)
        return std::nullopt;
    const double s = canvasSize.height / canonicalHeight;
    const double canonicalWidth = canvasSize.width / s;
    const double shortSide = std::min(canonicalWidth, canonicalHeight);
    const double startFont = 0.042 * shortSide * t;
    const double smallestFont = 0.018 * shortSide * t;
    double paddingX = 0.018 * shortSide * t;
    double paddingY = 0.012 * shortSide * t;
    if (appearance.style() == CaptionAppearance::Style::outline) {
        paddingX = std::max(paddingX, 6 * startFont / 200 + 2);
        paddingY = std::max(paddingY, 6 * startFont / 200 + 2);
    }
    const double margin = bottomMargin(keystrokeScale);
    const double maximumPlateHeight = std::min(canonicalHeight - margin - 86.4, canonicalHeight / 2);
    const double maximumTextWidth = 0.88 * canonicalWidth - 2 * paddingX;
    const double maximumTextHeight = maximumPlateHeight - 2 * paddingY;
    if (maximumTextWidth <= 0 || maximumPlateHeight <= 2 * paddingY || startFont < smallestFont)
        return std::nullopt;
    for (double fontSize = startFont; fontSize >= smallestFont; fontSize *= 0.9) {
        const AttributedText attributed = attributedText(text, fontSize, language, appearance);
        auto trial = fit(attributed, maximumTextWidth, maximumTextHeight);
        if (!trial)
            continue;
        const FittedBlock block = balance(attributed, *trial, maximumTextHeight);
        const Size plate { block.width + 2 * paddingX, block.height + 2 * paddingY };
        Layout result;
        result.frame = { (canonicalWidth - plate.width) / 2 * s, margin * s, plate.width * s, plate.height * s };
        result.canonicalSize = plate;
        result.textRect = { paddingX, paddingY, block.width, block.height };
        result.fontSize = fontSize;
        result.canvasScale = s;
        result.lineRanges = block.lineRanges;
        return result;
    }
    return std::nullopt;
}

std::optional<Raster> render(const std::string& text, Size canvasSize, double pixelScale, std::optional<double> keystrokeScale,
    const std::optional<std::string>& language, const CaptionAppearance& appearance)
{
    if (!std::isfinite(pixelScale) || !(pixelScale > 0))
        return std::nullopt;
    const auto laidOut = layout(text, canvasSize, keystrokeScale, language, appearance);
    if (!laidOut)
        return std::nullopt;
    const double k = laidOut->canvasScale * pixelScale;
    const double width = std::ceil(laidOut->canonicalSize.width * k);
    const double height = std::ceil(laidOut->canonicalSize.height * k);
    if (!(width > 0) || !(height > 0) || width > maximumBitmapSide || height > maximumBitmapSide)
        return std::nullopt;
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.setDotsPerMeterX(textLayoutDotsPerMeter);
    image.setDotsPerMeterY(textLayoutDotsPerMeter);
    image.fill(Qt::transparent);

    const AttributedText attributed = attributedText(text, laidOut->fontSize, language, appearance);
    const TextBlock block(attributed, laidOut->textRect.width);
    const QPainterPath glyphs = block.glyphPath().translated(laidOut->textRect.x, laidOut->textRect.y);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(k, k);
    painter.setPen(Qt::NoPen);
    if (appearance.style() == CaptionAppearance::Style::outline) {
        QPainterPathStroker stroker;
        stroker.setWidth(outlineStrokeShare * laidOut->fontSize);
        stroker.setJoinStyle(Qt::RoundJoin);
        stroker.setCapStyle(Qt::RoundCap);
        const QColor stroke = luminance(attributed.color) < 0.179 ? Qt::white : Qt::black;
        painter.fillPath(stroker.createStroke(glyphs), stroke);
    } else {
        const double radius = 0.28 * laidOut->fontSize;
        QPainterPath plate;
        plate.addRoundedRect(QRectF(0, 0, laidOut->canonicalSize.width, laidOut->canonicalSize.height), radius, radius);
        painter.fillPath(plate, plateColor(appearance.style()));
    }
    painter.fillPath(glyphs, attributed.color);
    painter.end();
    return Raster { image, { laidOut->frame.x, laidOut->frame.y, width / pixelScale, height / pixelScale } };
}

CaptionRenderTrack::LayoutCheck layoutCheck()
{
    return [](const std::string& text, Size canvasSize, std::optional<double> keystrokeScale, const std::optional<std::string>& language,
               const CaptionAppearance& appearance) { return layout(text, canvasSize, keystrokeScale, language, appearance).has_value(); };
}

double luminance(const QColor& color)
{
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

}
