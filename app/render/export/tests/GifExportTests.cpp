#include "app/render/export/GifExport.h"

#include "app/model/export/ExportEncoding.h"
#include "app/model/project/Project.h"
#include "app/render/export/ExportRunToken.h"
#include "app/render/tests/RenderTestSupport.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "platform/exec/Clock.h"
#include "platform/log/Log.h"
#include "platform/media/tests/MediaWriterDriver.h"
#include "tests/support/TemporaryDirectory.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

using namespace kestrovane;

namespace {

// A one-second recording of 64 × 36 and a plain project of it, exported into the same folder.
struct GifExportHarness {
    GifExportHarness()
    {
        test::isolatedRecoveryLease();
        test::writeRecordingSegment(recording, 64, 36, 0, { .frameCount = 60 });
        project.look = ProjectLook::plain();
    }

    ExportOutputPathRegistry::Lease acquireLease()
    {
        auto lease = ExportOutputPathRegistry::shared().withState([&](auto& state) { return state.acquire(outputURL); });
        EXPECT_TRUE(lease);
        return *lease;
    }

    ExportedFile exportWith(const ExportOutputPathRegistry::Lease& lease, long long loopCount = 0)
    {
        return GifExport::performGIFExport(project, ExportPreset::automatic, 1, 0, loopCount, outputURL, lease, token,
            [this](double value) { progress.push_back(value); }, clock);
    }

    std::vector<std::filesystem::path> folderContents() const
    {
        std::vector<std::filesystem::path> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TemporaryDirectory folder;
    std::filesystem::path recording = folder / "recording.mov";
    std::filesystem::path output = folder / "export.gif";
    Url outputURL = Url::fileUrl(output.string());
    Project project { Url::fileUrl(recording.string()), 1, test::NoStoredPreferences() };
    ExportRunToken token;
    SystemClock clock;
    std::vector<double> progress;
    std::vector<LogRecord> logs;
    ScopedLogCapture capture { [this](const LogRecord& record) { logs.push_back(record); } };
};

}

TEST(GifExport, ExportsEveryFrameWithOneSharedPaletteAndCommitsUnderTheLease)
{
    GifExportHarness harness;
    const auto lease = harness.acquireLease();
    const ExportedFile exported = harness.exportWith(lease, 1);
    EXPECT_EQ(exported.outputURL, harness.output);
    ASSERT_FALSE(harness.progress.empty());
    EXPECT_EQ(harness.progress.back(), 1);
    EXPECT_EQ(harness.folderContents(), (std::vector<std::filesystem::path> { "export.gif", "recording.mov" })) << "no temporary file is left";

    int error = 0;
    GifFileType* gif = DGifOpenFileName(harness.output.c_str(), &error);
    ASSERT_TRUE(gif);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->ImageCount, 6) << "one second at 6 frames per second";
    EXPECT_TRUE(gif->SColorMap) << "the shared palette is the global colour table";
    DGifCloseFile(gif, &error);

    bool completed = false;
    for (const auto& record : harness.logs) {
        if (record.message.rfind("GIF export completed: output=<private> frames=6 ", 0) == 0)
            completed = record.message.find(" paletteColors=0 ") == std::string::npos;
    }
    EXPECT_TRUE(completed);
}

TEST(GifExport, FailuresLeaveNoTemporaryFileAndNoDestination)
{
    struct Case {
        const char* name;
        bool cancelFirst;
        bool releaseLease;
        ExportError::Kind kind;
    };
    const std::vector<Case> cases {
        { "cancelled before it starts", true, false, ExportError::Kind::cancelled },
        { "lease lost before the commit", false, true, ExportError::Kind::invalidOutputDestination },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        GifExportHarness harness;
        const auto lease = harness.acquireLease();
        if (test.cancelFirst)
            harness.token.cancel();
        if (test.releaseLease)
            ExportOutputPathRegistry::shared().withState([&](auto& state) { return state.release(lease); });
        try {
            harness.exportWith(lease);
            ADD_FAILURE() << "exported";
        } catch (const ExportError& error) {
            EXPECT_EQ(error.kind(), test.kind);
        }
        EXPECT_EQ(harness.folderContents(), (std::vector<std::filesystem::path> { "recording.mov" }));
    }
}
