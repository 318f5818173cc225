#include "app/ui/settings/tests/AdvancedSettingsFixture.h"

#include "platform/fs/PosixError.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrovane::test {
namespace {

using Retention = AdvancedSettingsModel::Retention;

struct AdvancedSettingsModelTest : ::testing::Test, AdvancedSettingsFixture {};

TEST_F(AdvancedSettingsModelTest, TheSummaryShowsWhatTheStoreReportsAndAFailedReadAsNothing)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string summary;
        bool disabled;
        std::size_t logLines;
    };
    const std::vector<Case> cases {
        { "no folder", [] {}, "Zero KB across 0 recordings", true, 0 },
        { "empty folder", [this] { std::filesystem::create_directories(recordingsFolder); }, "Zero KB across 0 recordings", true, 0 },
        { "one small and two large", [this] {
             put("small.mov", 1500);
             put("large-1.mov", 1'000'000);
             put("large-2.mov", 2'500'000);
             put("notes.txt", 999);
         },
            "3.5 MB across 3 recordings", false, 0 },
        { "a store that cannot read", [this] { makeStore = []() -> TemporaryRecordingStore { throw PosixError(EACCES, "open", "/cache"); }; },
            "Zero KB across 0 recordings", true, 1 },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        lines.clear();
        entry.prepare();
        model->appear();
        EXPECT_TRUE(model->isRefreshing());
        EXPECT_TRUE(model->isCleanupDisabled()) << "disabled while the usage is read";
        settle();
        EXPECT_FALSE(model->isRefreshing());
        EXPECT_EQ(model->summary(), entry.summary);
        EXPECT_EQ(model->isCleanupDisabled(), entry.disabled);
        ASSERT_EQ(lines.size(), entry.logLines);
        if (!lines.empty()) {
            EXPECT_EQ(lines[0].message, "Temporary recording usage could not be read: <private>");
            EXPECT_EQ(lines[0].level, LogLevel::error);
        }
    }
}

TEST_F(AdvancedSettingsModelTest, TheDeleteButtonIsDisabledByEachConditionOnItsOwn)
{
    put("a.mov", 10);
    model->appear();
    settle();
    ASSERT_FALSE(model->isCleanupDisabled());
    struct Case {
        const char* name;
        std::function<void()> apply;
        std::function<void()> undo;
    };
    const std::vector<Case> cases {
        { "refreshing", [this] { model->reloadUsage(); }, [this] { settle(); } },
        { "deleting", [this] {
             kept = { recordingsFolder / "a.mov" };
             model->deleteTemporaryRecordingsNow();
         },
            [this] { settle(); } },
        { "clean-up gate held elsewhere", [this] { gate.inProgress = true; gate.changed.emit(); }, [this] { gate.inProgress = false; gate.changed.emit(); } },
        { "recording lifecycle occupied", [this] { gate.occupied = true; gate.changed.emit(); }, [this] { gate.occupied = false; gate.changed.emit(); } },
        { "no recordings", [this] { makeStore = [this] { return standardStore(folder / "empty"); }; model->reloadUsage(); settle(); },
            [this] { makeStore = [this] { return standardStore(recordingsFolder); }; model->reloadUsage(); settle(); } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        entry.apply();
        EXPECT_TRUE(model->isCleanupDisabled());
        entry.undo();
        EXPECT_FALSE(model->isCleanupDisabled());
    }
}

TEST_F(AdvancedSettingsModelTest, DeletionKeepsProtectedFilesAndHoldsTheGateThroughTheFollowingRead)
{
    const auto editorSource = put("editor-source.mov", 100);
    const auto segment = put("current-segment.mov", 100);
    const auto output = put("current-output.mov", 100);
    const auto deviceSegment = put("device-segment.mov", 100);
    put("old-1.mov", 100);
    put("old-2.mov", 100);
    kept = { editorSource, segment, output, deviceSegment };
    model->appear();
    settle();
    ASSERT_EQ(model->usage().fileCount, 6);

    model->deleteTemporaryRecordingsNow();
    model->deleteTemporaryRecordingsNow();
    EXPECT_TRUE(model->isDeleting());
    EXPECT_EQ(background.size(), 1u) << "pressing twice runs one deletion";
    EXPECT_FALSE(gate.recordingMayStart());
    step();
    EXPECT_EQ(names(), (std::set<std::string> { "current-output.mov", "current-segment.mov", "device-segment.mov", "editor-source.mov" }));
    EXPECT_TRUE(model->isDeleting()) << "the usage is read again before the gate goes";
    EXPECT_FALSE(gate.recordingMayStart());
    step();
    EXPECT_FALSE(model->isDeleting());
    EXPECT_TRUE(gate.recordingMayStart());
    EXPECT_EQ(model->usage().fileCount, 4);
    for (const auto& line : lines)
        ADD_FAILURE() << line.renderedText();
}

TEST_F(AdvancedSettingsModelTest, EveryWayADeletionEndsGivesTheGateBack)
{
    put("a.mov", 10);
    model->appear();
    settle();
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string line;
    };
    const std::vector<Case> cases {
        { "a throwing store", [this] { makeStore = []() -> TemporaryRecordingStore { throw std::runtime_error("disk gone"); }; },
            "Temporary recording cleanup failed: <private>" },
        { "a throwing list of kept files", [this] {
             makeStore = [this] { return standardStore(recordingsFolder); };
             protectedThrows = true;
         },
            "Temporary recording cleanup failed: <private>" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        lines.clear();
        entry.prepare();
        make();
        model->appear();
        settle();
        lines.clear();
        model->deleteTemporaryRecordingsNow();
        settle();
        EXPECT_FALSE(model->isDeleting());
        EXPECT_FALSE(gate.inProgress);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].message, entry.line);
        EXPECT_EQ(names(), std::set<std::string> { "a.mov" }) << "nothing was deleted";
    }
    {
        SCOPED_TRACE("a log sink that throws");
        protectedThrows = false;
        makeStore = []() -> TemporaryRecordingStore { throw std::runtime_error("disk gone"); };
        make();
        ScopedLogCapture throwing([](const LogRecord& line) {
            if (line.category == "Settings")
                throw std::runtime_error("sink failed");
        });
        model->deleteTemporaryRecordingsNow();
        try {
            settle();
        } catch (const std::runtime_error&) {
        }
        EXPECT_FALSE(gate.inProgress);
        EXPECT_FALSE(model->isDeleting());
    }
}

TEST_F(AdvancedSettingsModelTest, ARecordingThatStartsFirstShowsTheNoticeUntilItsLifecycleEnds)
{
    put("a.mov", 10);
    model->appear();
    settle();
    gate.occupied = true;
    model->deleteTemporaryRecordingsNow();
    EXPECT_TRUE(model->showsRecordingBlockedNotice());
    EXPECT_TRUE(background.empty());
    EXPECT_EQ(names(), std::set<std::string> { "a.mov" });
    gate.changed.emit();
    EXPECT_TRUE(model->showsRecordingBlockedNotice()) << "still occupied";
    gate.occupied = false;
    gate.changed.emit();
    EXPECT_FALSE(model->showsRecordingBlockedNotice());

    gate.inProgress = true;
    model->deleteTemporaryRecordingsNow();
    EXPECT_FALSE(model->showsRecordingBlockedNotice()) << "a gate held by another clean-up shows nothing";
}

TEST_F(AdvancedSettingsModelTest, TurningTextRecognitionOnResetsTheSuspendedService)
{
    suspended = true;
    make();
    model->appear();
    EXPECT_TRUE(model->showsTextRecognitionNotice());
    model->setTextRecognitionEnabled(false);
    EXPECT_FALSE(model->showsTextRecognitionNotice()) << "the notice needs the switch on";
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(preferences->boolValue(AdvancedSettingsModel::textRecognitionKey), false);
    model->setTextRecognitionEnabled(true);
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(model->showsTextRecognitionNotice());

    suspended = true;
    model->appear();
    EXPECT_TRUE(model->showsTextRecognitionNotice());
    model->resetTextRecognition();
    EXPECT_EQ(resets, 2);
    EXPECT_TRUE(model->textRecognitionEnabled());
    EXPECT_FALSE(model->showsTextRecognitionNotice());
}

TEST_F(AdvancedSettingsModelTest, RetentionIsStoredAndCleansTheHistoryAndAnOddValueReadsAsThirtyDays)
{
    preferences->set("screenshotHistoryRetentionDays", std::int64_t(12));
    make();
    EXPECT_EQ(model->retention(), Retention::thirtyDays);
    model->setRetention(Retention::never);
    EXPECT_EQ(preferences->integerValue("screenshotHistoryRetentionDays"), 0);
    model->setRetention(Retention::sevenDays);
    EXPECT_EQ(preferences->integerValue("screenshotHistoryRetentionDays"), 7);
    EXPECT_EQ(cleanups, (std::vector<Retention> { Retention::never, Retention::sevenDays }));
}

TEST_F(AdvancedSettingsModelTest, TheReportsSwitchAppliesItsValueAndLeavesItOnDisk)
{
    EXPECT_TRUE(model->reportingEnabled()) << "on while the key is absent";
    model->setReportingEnabled(false);
    EXPECT_EQ(appliedReporting, std::vector<bool> { false });
    EXPECT_EQ(UserDefaults(folder / "standard.json", executor).boolValue(AdvancedSettingsModel::reportingKey), false);
    model->setReportingEnabled(true);
    EXPECT_EQ(appliedReporting, (std::vector<bool> { false, true }));
    EXPECT_EQ(UserDefaults(folder / "standard.json", executor).boolValue(AdvancedSettingsModel::reportingKey), true);
}

}
}
