#include "app/ui/export/ExportFormatFileType.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kestrovane;

TEST(ExportFormatFileType, EachFormatOffersOneTypeWithItsOwnExtension)
{
    struct Case {
        ExportFormat format;
        const char* mimeType;
        const char* proposedName;
    };
    const std::vector<Case> cases {
        { ExportFormat::mp4, "video/mp4", "Demo 2026-12-30.mp4" },
        { ExportFormat::gif, "image/gif", "Demo 2026-12-30.gif" },
        { ExportFormat::png, "image/png", "Demo 2026-12-30.png" },
        { ExportFormat::jpeg, "image/jpeg", "Demo 2026-12-30.jpeg" },
    };
    for (const auto& entry : cases) {
        const auto type = ExportFormatFileType::forFormat(entry.format);
        SCOPED_TRACE(entry.mimeType);
        EXPECT_EQ(type.mimeType, entry.mimeType);
        EXPECT_EQ(type.proposedFileName("Demo 2026-12-30"), entry.proposedName);
        // The filter lets the panel list files of the format's own extension.
        EXPECT_TRUE(type.nameFilter.contains("*." + type.fileExtension)) << type.nameFilter.toStdString();
    }
}

TEST(ExportFormatFileType, AChosenPathWithoutTheFormatsExtensionGetsIt)
{
    struct Case {
        const char* name;
        ExportFormat format;
        const char* chosen;
        const char* expected;
    };
    const std::vector<Case> cases {
        { "its own extension", ExportFormat::mp4, "/tmp/a/clip.mp4", "/tmp/a/clip.mp4" },
        { "its own extension in capitals", ExportFormat::png, "/tmp/a/Shot.PNG", "/tmp/a/Shot.PNG" },
        { "jpg is accepted for jpeg", ExportFormat::jpeg, "/tmp/a/shot.jpg", "/tmp/a/shot.jpg" },
        { "no extension", ExportFormat::gif, "/tmp/a/loop", "/tmp/a/loop.gif" },
        { "a foreign extension", ExportFormat::mp4, "/tmp/a/clip.mov", "/tmp/a/clip.mov.mp4" },
        { "another format's extension", ExportFormat::png, "/tmp/a/shot.jpeg", "/tmp/a/shot.jpeg.png" },
        { "a trailing dot", ExportFormat::jpeg, "/tmp/a/shot.", "/tmp/a/shot.jpeg" },
        { "a dotted folder, no extension", ExportFormat::mp4, "/tmp/v1.mp4/clip", "/tmp/v1.mp4/clip.mp4" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(pathWithExportExtension(entry.chosen, entry.format).toStdString(), entry.expected);
    }
}
