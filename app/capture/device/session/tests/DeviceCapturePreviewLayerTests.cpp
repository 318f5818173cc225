#include "app/capture/device/session/DeviceCapturePreviewLayer.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace kestrovane::deviceCapturePreviewLayerTests {
namespace {

std::shared_ptr<BgraFrame> whiteFrame(int width, int height, std::size_t bytesPerRow, std::size_t byteCount)
{
    auto frame = std::make_shared<BgraFrame>();
    frame->width = width;
    frame->height = height;
    frame->bytesPerRow = bytesPerRow;
    frame->bytes.assign(byteCount, 0xFF);
    return frame;
}

TEST(DeviceCapturePreviewLayer, AFrameWhoseRowsDoNotHoldItsSizePaintsBlack)
{
    struct Case {
        const char* name;
        int width;
        int height;
        std::size_t bytesPerRow;
        std::size_t byteCount;
        bool drawable;
    };
    const std::vector<Case> cases {
        { "whole", 4, 2, 16, 32, true },
        { "padded rows", 4, 2, 20, 40, true },
        { "zero width", 0, 2, 16, 32, false },
        { "negative height", 4, -2, 16, 32, false },
        { "rows shorter than the pixels", 4, 2, 12, 32, false },
        { "rows not 32-bit aligned", 4, 2, 18, 36, false },
        { "bytes missing", 4, 2, 16, 31, false },
        { "a size that overflows", 1 << 30, 1 << 30, std::size_t(1) << 32, 16, false },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto frame = whiteFrame(entry.width, entry.height, entry.bytesPerRow, entry.byteCount);
        EXPECT_EQ(DeviceCapturePreviewLayer::isDrawable(*frame), entry.drawable);
        DeviceCapturePreviewLayer layer;
        layer.setFrame(frame);
        QImage painted(8, 4, QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::red);
        {
            QPainter painter(&painted);
            layer.paint(painter, painted.rect());
        }
        EXPECT_EQ(QColor(painted.pixel(4, 2)), entry.drawable ? QColor(Qt::white) : QColor(Qt::black));
    }
}

TEST(DeviceCapturePreviewLayer, TheObserverHearsOfEveryFrameUntilItIsRemoved)
{
    DeviceCapturePreviewLayer layer;
    std::atomic<int> heard = 0;
    layer.setFrameObserver([&] { ++heard; });
    layer.setFrame(whiteFrame(4, 2, 16, 32));
    layer.setFrame(whiteFrame(4, 2, 16, 32));
    layer.setFrameObserver({});
    layer.setFrame(whiteFrame(4, 2, 16, 32));
    EXPECT_EQ(heard, 2);
}

}
}
