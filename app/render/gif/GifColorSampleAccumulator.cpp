#include "app/render/gif/GifColorSampleAccumulator.h"

#include <QImage>
#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

int reducedSide(int side, double scale)
{
    return std::max(1, static_cast<int>(std::lround(side * scale)));
}

}

void GifColorSampleAccumulator::addSample(const QImage& image, int maxDimension, int sampleLimit)
{
    const long long room = static_cast<long long>(capacity) - static_cast<long long>(samples.size());
    if (image.width() < 1 || image.height() < 1 || maxDimension < 1 || sampleLimit < 1 || room < 1)
        return;
    const double scale = std::min(1.0, static_cast<double>(maxDimension) / std::max(image.width(), image.height()));
    const int width = reducedSide(image.width(), scale);
    const int height = reducedSide(image.height(), scale);
    QImage reduced = (width == image.width() && height == image.height())
        ? image
        : image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    reduced = reduced.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (reduced.isNull())
        return;

    const long long pixels = static_cast<long long>(width) * height;
    const long long taken = std::min(pixels, std::min(room, static_cast<long long>(sampleLimit)));
    for (long long i = 0; i < taken; ++i) {
        const long long index = (2 * i + 1) * pixels / (2 * taken);
        const auto* pixel = reduced.constScanLine(static_cast<int>(index / width)) + 4 * (index % width);
        if (pixel[3] != 255)
            continue;
        samples.push_back((std::uint32_t { pixel[0] } << 16) | (std::uint32_t { pixel[1] } << 8) | pixel[2]);
    }
}

}
