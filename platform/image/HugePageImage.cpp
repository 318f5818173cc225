#include "platform/image/HugePageImage.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

#include <sys/mman.h>

namespace kestrovane::HugePageImage {

namespace {

constexpr std::size_t hugePage = std::size_t { 2 } << 20;

bool hasFourBytesAPixel(QImage::Format format)
{
    return format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_ARGB32 || format == QImage::Format_RGB32;
}

}

QImage make(QSize size, QImage::Format format)
{
    if (size.isEmpty() || !hasFourBytesAPixel(format) || size.width() > std::numeric_limits<int>::max() / 4)
        return QImage(size, format);
    const auto bytesPerLine = static_cast<std::size_t>(size.width()) * 4;
    const std::size_t bytes = bytesPerLine * static_cast<std::size_t>(size.height());
    if (bytes < hugePage || bytes > std::numeric_limits<std::size_t>::max() - hugePage)
        return QImage(size, format);
    const std::size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
    void* memory = std::aligned_alloc(hugePage, rounded);
    if (!memory)
        return QImage(size, format);
    // Advice only: where the kernel lends no huge page, small ones serve as before.
    madvise(memory, rounded, MADV_HUGEPAGE);
    QImage image(static_cast<uchar*>(memory), size.width(), size.height(), static_cast<qsizetype>(bytesPerLine), format, [](void* pixels) { std::free(pixels); }, memory);
    if (image.isNull()) {
        std::free(memory);
        return QImage(size, format);
    }
    return image;
}

}
