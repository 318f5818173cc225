#pragma once

#include "app/model/project/Project.h"
#include "platform/defaults/DefaultsReading.h"
#include "platform/image/ExtentImage.h"
#include "platform/image/ImageFormat.h"

#include <QColor>
#include <QImage>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

namespace kestrovane::test {

// No stored preferences: a new project gets the built-in defaults.
class NoStoredPreferences final : public DefaultsReading {
public:
    std::optional<DefaultsValue> value(std::string_view) const override { return std::nullopt; }
};

inline Project plainProject()
{
    Project project(*Url::fromString("file:///recordings/frame.mov"), 1, NoStoredPreferences());
    project.look = ProjectLook::plain();
    return project;
}

// A cursor resting at the middle of a screen of `size` for the first two seconds.
inline CursorRecording stillCursorAtCentre(Size size)
{
    CursorSample still;
    still.x = 0.5;
    still.y = 0.5;
    CursorSample later = still;
    later.timestamp = 2;
    return CursorRecording(60, size, size, std::nullopt, { still, later });
}

// The pixel at a point of the y-up output space; transparent outside the image.
inline QRgb pixelAt(const ExtentImage& image, double x, double y)
{
    const Rect extent = image.extent();
    if (image.isNull() || x < extent.minX() || x >= extent.maxX() || y < extent.minY() || y >= extent.maxY())
        return 0;
    int column = static_cast<int>(std::floor(x - extent.minX()));
    int row = static_cast<int>(std::floor(extent.maxY() - y));
    return image.pixels().pixel(column, row);
}

// A picture of one colour, its extent at the origin.
inline ExtentImage filledImage(int width, int height, QColor colour)
{
    QImage pixels(width, height, imagePixelFormat);
    pixels.fill(colour);
    return ExtentImage(std::move(pixels));
}

// Saves a composed frame for a person to look at when a picture test fails: set
// KV_TEST_FRAME_DIR to a folder and each call writes `name`.png there.
inline void writeComposedFrame(const ExtentImage& frame, const std::string& name)
{
    const char* folder = std::getenv("KV_TEST_FRAME_DIR");
    if (!folder || frame.isNull())
        return;
    std::filesystem::path path = std::filesystem::path(folder) / (name + ".png");
    EXPECT_TRUE(frame.pixels().save(QString::fromStdString(path.string()), "PNG")) << path;
}

}
