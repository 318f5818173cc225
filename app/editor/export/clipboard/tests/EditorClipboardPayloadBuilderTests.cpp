#include "app/editor/export/clipboard/EditorClipboardPayload.h"
#include "platform/fs/FileError.h"
#include "platform/image/ImageEncoding.h"
#include "tests/support/TemporaryDirectory.h"

#include <QImage>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace kestrovane;
using kestrovane::test::TemporaryDirectory;

TEST(EditorClipboardPayloadBuilder, ThePngIsTakenWholeWithItsTiffAndLocation)
{
    TemporaryDirectory folder;
    QImage image(5, 3, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    const auto png = *encodedPng(image);
    std::ofstream(folder / "shot.png", std::ios::binary) << png;

    const auto payload = EditorClipboardPayloadBuilder::makePayload(folder / "shot.png");

    EXPECT_EQ(payload.fileURL, folder / "shot.png");
    EXPECT_EQ(payload.pngData, png);
    ASSERT_TRUE(payload.tiffData);
    EXPECT_EQ(decodedImage(*payload.tiffData)->pixelColor(2, 1), QColor(Qt::blue));
}

TEST(EditorClipboardPayloadBuilder, UnreadableFilesThrowAndUndecodableOnesHaveNoTiff)
{
    TemporaryDirectory folder;
    std::ofstream(folder / "text.png") << "not a picture";
    std::filesystem::create_symlink(folder / "text.png", folder / "link.png");
    std::filesystem::create_directory(folder / "folder.png");

    const auto text = EditorClipboardPayloadBuilder::makePayload(folder / "text.png");
    EXPECT_EQ(text.pngData, "not a picture");
    EXPECT_FALSE(text.tiffData);
    for (const char* name : { "missing.png", "link.png", "folder.png" }) {
        SCOPED_TRACE(name);
        EXPECT_THROW(EditorClipboardPayloadBuilder::makePayload(folder / name), FileError);
    }
}
