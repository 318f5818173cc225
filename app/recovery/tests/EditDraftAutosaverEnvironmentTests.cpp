#include "app/recovery/EditDraftAutosaverEnvironment.h"
#include "platform/exec/MainExecutor.h"
#include "platform/paths/Paths.h"

#include <gtest/gtest.h>

namespace kestrovane {
namespace {

TEST(EditDraftAutosaverEnvironmentTest, TheLiveEnvironmentIsNeverInert)
{
    auto environment = EditDraftAutosaverEnvironment::live();
    // It always has a store to write drafts to, and its timers fire on the application's main executor.
    EXPECT_TRUE(environment.makeStore);
    auto fired = std::make_shared<bool>(false);
    auto timer = environment.schedule(0, [fired] { *fired = true; });
    MainExecutor::shared().runUntilIdle();
    EXPECT_TRUE(*fired);
    auto autosaver = EditDraftAutosaver::create(environment, EditDraftAutosaver::Threads::live());
    EXPECT_FALSE(autosaver->isInert());
}

TEST(EditDraftAutosaverEnvironmentTest, TemporaryRecordingsAreTheFileURLsInsideTheCacheFolder)
{
    Paths::ScopedOverrides overrides({ .cacheHome = "/caches" });
    auto isTemporaryRecording = EditDraftAutosaverEnvironment::live().isTemporaryRecording;
    EXPECT_TRUE(isTemporaryRecording(Url::fileUrl("/caches/Kestrovane/TemporaryRecordings/Recording_1.mov")));
    EXPECT_FALSE(isTemporaryRecording(Url::fileUrl("/caches/Kestrovane/TemporaryRecordings/../Recording_1.mov")));
    EXPECT_FALSE(isTemporaryRecording(Url::fileUrl("/recordings/Recording_1.mov")));
    EXPECT_FALSE(isTemporaryRecording(*Url::fromString("https://example.com/caches/Kestrovane/TemporaryRecordings/a.mov")));
    // A rootless URL and one naming another host only spell the path of a recording here.
    EXPECT_FALSE(isTemporaryRecording(*Url::fromString("file:a/caches/Kestrovane/TemporaryRecordings/Recording_1.mov")));
    EXPECT_FALSE(isTemporaryRecording(*Url::fromString("file://server/caches/Kestrovane/TemporaryRecordings/Recording_1.mov")));
}

}
}
