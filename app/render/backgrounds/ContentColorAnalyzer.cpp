#include "app/render/backgrounds/ContentColorAnalyzer.h"

#include "app/model/coding/OKLabConversion.h"

#include <QColorSpace>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace kestrovane::ContentColorAnalyzer {

namespace {

constexpr int analysisSide = 96;
constexpr int bucketCount = 16 * 16 * 16;
constexpr double minimumAlpha = 0.2;
constexpr std::array<double, 5> passDifferences { 24, 18, 12, 7, 0 };

struct PaletteBucket {
    std::int64_t red = 0;
    std::int64_t green = 0;
    std::int64_t blue = 0;
    std::int64_t count = 0;
};

struct RankedPaletteColor {
    RGBAColor color;
    double score = 0;
};

QImage analysisPixels(const QImage& image)
{
    const double scale = std::min(static_cast<double>(analysisSide) / std::max(image.width(), image.height()), 1.0);
    const int width = std::max(static_cast<int>(std::round(image.width() * scale)), 1);
    const int height = std::max(static_cast<int>(std::round(image.height() * scale)), 1);
    QImage pixels = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (pixels.isNull())
        return {};
    if (pixels.size() != QSize(width, height))
        pixels = pixels.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return pixels;
}

int unpremultiplied(int byte, double alpha)
{
    return std::min(static_cast<int>(std::round(byte / alpha)), 255);
}

std::array<PaletteBucket, bucketCount> bucketsOf(const QImage& pixels)
{
    std::array<PaletteBucket, bucketCount> buckets {};
    for (int y = 0; y < pixels.height(); ++y) {
        const unsigned char* row = pixels.constScanLine(y);
        for (int x = 0; x < pixels.width(); ++x) {
            const unsigned char* p = row + 4 * x;
            const double alpha = p[3] / 255.0;
            if (alpha <= minimumAlpha)
                continue;
            const int red = unpremultiplied(p[0], alpha);
            const int green = unpremultiplied(p[1], alpha);
            const int blue = unpremultiplied(p[2], alpha);
            PaletteBucket& bucket = buckets[(red / 16) * 256 + (green / 16) * 16 + blue / 16];
            bucket.red += red;
            bucket.green += green;
            bucket.blue += blue;
            bucket.count += 1;
        }
    }
    return buckets;
}

RankedPaletteColor ranked(const PaletteBucket& bucket)
{
    auto mean = [&](std::int64_t sum) { return clampedColorComponent(static_cast<double>(sum) / bucket.count / 255, 0); };
    const RGBAColor color { mean(bucket.red), mean(bucket.green), mean(bucket.blue), 1 };
    const double v = std::max({ color.r, color.g, color.b });
    const double m = std::min({ color.r, color.g, color.b });
    const double saturation = v == 0 ? 0 : (v - m) / v;
    const double score = std::log(bucket.count + 1.0) * (saturation + 0.55) * (1 - 0.35 * std::min(std::abs(v - 0.55) / 0.55, 1.0));
    return { color, score };
}

// Buckets are ranked in the order of their keys before the stable sort, so equal scores always keep
// the same order and the same picture gives the same palette on every run.
std::vector<RankedPaletteColor> rankedColors(const std::array<PaletteBucket, bucketCount>& buckets)
{
    std::vector<RankedPaletteColor> colors;
    for (const auto& bucket : buckets) {
        if (bucket.count >= 1)
            colors.push_back(ranked(bucket));
    }
    std::stable_sort(colors.begin(), colors.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
    return colors;
}

struct Lab {
    double L = 0;
    double a = 0;
    double b = 0;
};

Lab cielab(const RGBAColor& color)
{
    const double r = linearFromSRGB(color.r);
    const double g = linearFromSRGB(color.g);
    const double b = linearFromSRGB(color.b);
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    constexpr double epsilon = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    auto f = [](double t) { return t > epsilon ? std::cbrt(t) : (kappa * t + 16) / 116; };
    return { std::max(116 * f(y) - 16, 0.0), 500 * (f(x) - f(y)), 200 * (f(y) - f(z)) };
}

}

double deltaE76(const RGBAColor& first, const RGBAColor& second)
{
    const Lab a = cielab(first);
    const Lab b = cielab(second);
    return std::hypot(a.L - b.L, a.a - b.a, a.b - b.b);
}

std::vector<RGBAColor> dominantColors(const QImage& image, int max)
{
    if (image.width() < 1 || image.height() < 1 || max < 1)
        return {};
    const QImage pixels = analysisPixels(image);
    if (pixels.isNull())
        return {};
    const std::vector<RankedPaletteColor> colors = rankedColors(bucketsOf(pixels));

    std::vector<RGBAColor> picked;
    for (double minimum : passDifferences) {
        for (const auto& candidate : colors) {
            if (picked.size() >= static_cast<std::size_t>(max))
                return picked;
            if (std::find(picked.begin(), picked.end(), candidate.color) != picked.end())
                continue;
            const bool distinct = std::all_of(picked.begin(), picked.end(), [&](const RGBAColor& chosen) { return deltaE76(candidate.color, chosen) >= minimum; });
            if (distinct)
                picked.push_back(candidate.color);
        }
    }
    return picked;
}

std::optional<RGBAColor> averageColor(const QImage& image)
{
    if (image.width() < 1 || image.height() < 1)
        return std::nullopt;
    const QImage pixels = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (pixels.isNull())
        return std::nullopt;
    std::array<double, 4> sums {};
    for (int y = 0; y < pixels.height(); ++y) {
        const unsigned char* row = pixels.constScanLine(y);
        for (int x = 0; x < pixels.width(); ++x) {
            for (int channel = 0; channel < 4; ++channel)
                sums[channel] += row[4 * x + channel];
        }
    }
    const double count = static_cast<double>(pixels.width()) * pixels.height() * 255;
    return RGBAColor { sums[0] / count, sums[1] / count, sums[2] / count, sums[3] / count };
}

ImageColorAnalysis analyze(const QImage& image, int maxColors)
{
    return { dominantColors(image, maxColors), averageColor(image) };
}

}
