#include "app/render/export/GifExport.h"

#include "app/model/export/ExportEncoding.h"
#include "app/model/project/Project.h"
#include "app/render/export/ExportRunToken.h"
#include "app/render/tests/RenderTestSupport.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "platform/exec/Clock.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"
#include "platform/media/tests/MediaWriterDriver.h"
#include "tests/support/TemporaryDirectory.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>

using namespace kestrovane;

namespace {

// The file system, telling a test of every rename and link it is asked for.
class WatchedFileSystem final : public FileSystem {
public:
    std::function<void(FileCall)> onMove = [](FileCall) {};

protected:
    int injectedError(FileCall call, std::string_view name) override
    {
        if (call == FileCall::rename || call == FileCall::renameNoReplace || call == FileCall::renameExchange || call == FileCall::link)
            onMove(call);
        return FileSystem::injectedError(call, name);
    }
};

struct Outcome {
    std::optional<ExportedFile> exported;
    std::exception_ptr failure;

    std::optional<ExportError::Kind> errorKind() const
    {
        if (!failure)
            return std::nullopt;
        try {
            std::rethrow_exception(failure);
        } catch (const ExportError& error) {
            return error.kind();
        } catch (...) {
            return std::nullopt;
        }
    }
};

struct GifRequest {
    ExportPreset preset = ExportPreset::automatic;
    double resolutionScale = 1;
    double qualityPercent = 0;
    long long loopCount = 0;
};

// A one-second recording of 64 × 36 (or the given size) and a plain project of it, exported into the
// same folder on a worker of its own.
struct GifExportHarness {
    explicit GifExportHarness(int width = 64, int height = 36)
    {
        test::isolatedRecoveryLease();
        test::writeRecordingSegment(recording, width, height, 0, { .frameCount = 60 });
        project.look = ProjectLook::plain();
    }

    ExportOutputPathRegistry::Lease acquireLease()
    {
        auto lease = ExportOutputPathRegistry::shared().withState([&](auto& state) { return state.acquire(outputURL); });
        EXPECT_TRUE(lease);
        return *lease;
    }

    Outcome exportWith(const ExportOutputPathRegistry::Lease& lease, const GifRequest& request = {})
    {
        std::promise<Outcome> finished;
        GifExport::performGIFExport(project, request.preset, request.resolutionScale, request.qualityPercent, request.loopCount, outputURL, lease,
            token,
            [this](double value) {
                {
                    std::lock_guard guard(lock);
                    progress.push_back(value);
                }
                afterProgress(value);
            },
            [&](std::optional<ExportedFile> exported, std::exception_ptr failure) { finished.set_value({ std::move(exported), failure }); },
            { &pool, &clock, &fileSystem });
        auto future = finished.get_future();
        if (future.wait_for(std::chrono::seconds(300)) != std::future_status::ready)
            throw std::runtime_error("the export never ended");
        return future.get();
    }

    ExportedFile exportedWith(const ExportOutputPathRegistry::Lease& lease, const GifRequest& request = {})
    {
        Outcome outcome = exportWith(lease, request);
        if (outcome.failure)
            std::rethrow_exception(outcome.failure);
        return *outcome.exported;
    }

    std::vector<std::filesystem::path> folderContents() const
    {
        std::vector<std::filesystem::path> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::string> messagesStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const auto& record : logs) {
            if (record.message.rfind(prefix, 0) == 0)
                found.push_back(record.message);
        }
        return found;
    }

    test::TemporaryDirectory folder;
    std::filesystem::path recording = folder / "recording.mov";
    std::filesystem::path output = folder / "export.gif";
    Url outputURL = Url::fileUrl(output.string());
    Project project { Url::fileUrl(recording.string()), 1, test::NoStoredPreferences() };
    std::shared_ptr<ExportRunToken> token = std::make_shared<ExportRunToken>();
    SystemClock clock;
    WatchedFileSystem fileSystem;
    std::mutex lock;
    std::vector<double> progress;
    std::function<void(double)> afterProgress = [](double) {};
    std::vector<LogRecord> logs;
    ScopedLogCapture capture { [this](const LogRecord& record) {
        std::lock_guard guard(lock);
        logs.push_back(record);
    } };
    // Last, so that its thread is joined before what the run refers to goes away.
    WorkerPool pool { 1 };
};

}

TEST(GifExport, ExportsEveryFrameWithOneSharedPaletteAndCommitsUnderTheLease)
{
    GifExportHarness harness;
    const auto lease = harness.acquireLease();
    const ExportedFile exported = harness.exportedWith(lease, { .loopCount = 1 });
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
    for (const auto& message : harness.messagesStartingWith("GIF export completed: output=<private> frames=6 "))
        completed = message.find(" paletteColors=0 ") == std::string::npos;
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
            harness.token->cancel();
        if (test.releaseLease)
            ExportOutputPathRegistry::shared().withState([&](auto& state) { return state.release(lease); });
        EXPECT_EQ(harness.exportWith(lease).errorKind(), test.kind);
        EXPECT_EQ(harness.folderContents(), (std::vector<std::filesystem::path> { "recording.mov" }));
    }
}

TEST(GifExport, TheExportGivesTheOnlyWorkerBackWhileItRuns)
{
    GifExportHarness harness;
    std::optional<std::size_t> reportsSeenByOtherWork;
    harness.afterProgress = [&](double) {
        if (harness.progress.size() == 1)
            harness.pool.submit([&] {
                std::lock_guard guard(harness.lock);
                reportsSeenByOtherWork = harness.progress.size();
            });
    };
    const auto lease = harness.acquireLease();
    harness.exportedWith(lease);
    ASSERT_TRUE(reportsSeenByOtherWork);
    EXPECT_LT(*reportsSeenByOtherWork, harness.progress.size()) << "other work ran before the export ended";
}
