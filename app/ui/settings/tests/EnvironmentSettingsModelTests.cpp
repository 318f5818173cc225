#include "app/ui/settings/tests/EnvironmentSettingsFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrovane::test {
namespace {

using Result = MicrophonePermissionResult;

struct EnvironmentSettingsModelTest : ::testing::Test, EnvironmentSettingsFixture {};

TEST_F(EnvironmentSettingsModelTest, AFreshStoreCapturesNoAudioAndRecordsShortcuts)
{
    make();
    refresh();
    EXPECT_FALSE(model->capturesSystemAudio());
    EXPECT_FALSE(model->capturesMicrophone());
    EXPECT_TRUE(model->recordsKeystrokes());
    EXPECT_FALSE(model->showsMicrophoneNote());
    EXPECT_FALSE(model->showsAccessibilityNote());
    EXPECT_TRUE(preferences->keys().empty()) << "reading writes nothing";
}

TEST_F(EnvironmentSettingsModelTest, TheMicrophoneFollowsTheRequestAndWhatTheSoundServerAllows)
{
    struct Case {
        const char* name;
        bool storedBefore;
        // The toggle and the request's answer, when the user flips the switch.
        std::optional<bool> toggle;
        std::optional<Result> answer;
        DeviceAccess access;
        bool shown;
        bool stored;
        bool recorderFlag;
        bool note;
    };
    const std::vector<Case> cases {
        { "granted", false, true, Result::granted, DeviceAccess::granted, true, true, true, false },
        { "refused at the request", false, true, Result::denied, DeviceAccess::denied, false, false, false, true },
        { "not supported", false, true, Result::unsupported, DeviceAccess::granted, false, false, false, false },
        { "refused at a later refresh after being on", true, std::nullopt, std::nullopt, DeviceAccess::denied, false, false, false, true },
        { "no sound server keeps the choice", true, std::nullopt, std::nullopt, DeviceAccess::unavailable, true, true, false, false },
        { "turned off", true, false, std::nullopt, DeviceAccess::granted, false, false, false, false },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        preferences->set("capturesMicrophone", entry.storedBefore);
        recorder.capturesMicrophone.set(entry.storedBefore);
        microphone = DeviceAccess::granted;
        make();
        refresh();
        microphone = entry.access;
        if (entry.toggle) {
            model->handleMicrophoneToggle(*entry.toggle);
            if (entry.answer)
                recorder.answer(*entry.answer);
            settle();
        } else {
            refresh();
        }
        EXPECT_TRUE(recorder.requests.empty());
        EXPECT_EQ(model->capturesMicrophone(), entry.shown);
        EXPECT_EQ(stored("capturesMicrophone"), entry.stored);
        EXPECT_EQ(recorder.capturesMicrophone.get(), entry.recorderFlag);
        EXPECT_EQ(model->showsMicrophoneNote(), entry.note);
        EXPECT_FALSE(model->isRequestingMicrophonePermission());
    }
}

TEST_F(EnvironmentSettingsModelTest, ASoundServerThatComesBackRestoresTheRecordersMicrophone)
{
    preferences->set("capturesMicrophone", true);
    microphone = DeviceAccess::unavailable;
    make();
    refresh();
    ASSERT_FALSE(recorder.capturesMicrophone.get());
    microphone = DeviceAccess::granted;
    notifications.post(AppNotificationName::applicationDidBecomeActive, {});
    settle();
    EXPECT_TRUE(model->capturesMicrophone());
    EXPECT_TRUE(recorder.capturesMicrophone.get());
    EXPECT_EQ(stored("capturesMicrophone"), true);
}

TEST_F(EnvironmentSettingsModelTest, TheRequestIsInFlightUntilItsAnswerAndARefreshMeanwhileRunsNormally)
{
    make();
    refresh();
    int changes = 0;
    const Connection counting = model->changed().connect([&] { ++changes; });
    model->handleMicrophoneToggle(true);
    EXPECT_TRUE(model->isRequestingMicrophonePermission());
    EXPECT_FALSE(model->capturesMicrophone()) << "the switch keeps its value while the request waits";
    EXPECT_GT(changes, 0);
    model->handleMicrophoneToggle(true);
    EXPECT_EQ(recorder.requests.size(), 1u) << "one request at a time";

    preferences->set("capturesSystemAudio", true);
    settle();
    EXPECT_TRUE(model->capturesSystemAudio()) << "the refresh ran";
    EXPECT_TRUE(model->isRequestingMicrophonePermission());
    EXPECT_FALSE(recorder.capturesSystemAudio.get()) << "a refresh pushes no system audio to the recorder";

    recorder.answer(Result::granted);
    EXPECT_FALSE(model->isRequestingMicrophonePermission());
    EXPECT_TRUE(model->capturesMicrophone());
    settle();
    EXPECT_TRUE(recorder.capturesMicrophone.get());
}

TEST_F(EnvironmentSettingsModelTest, TheRequestsOutcomeIsStoredAfterThePaneHasGone)
{
    make();
    refresh();
    model->handleMicrophoneToggle(true);
    model.reset();
    recorder.answer(Result::granted);
    settle();
    EXPECT_EQ(stored("capturesMicrophone"), true);
    EXPECT_TRUE(recorder.capturesMicrophone.get());
}

TEST_F(EnvironmentSettingsModelTest, TheSettersStoreAndPushTheirValueInThatOrder)
{
    make();
    refresh();
    // What each step finds of the ones before it: the view first, then the suite, then the recorder.
    std::vector<std::string> order;
    const Connection viewing = model->changed().connect([&] {
        order.push_back(std::string("view, stored ") + (stored("capturesSystemAudio") ? "yes" : "no"));
    });
    const Connection pushing = recorder.capturesSystemAudio.changes().connect([&](const bool&) {
        order.push_back(std::string("recorder, stored ") + (stored("capturesSystemAudio") ? "yes" : "no"));
    });
    model->setCapturesSystemAudio(true);
    EXPECT_EQ(order, (std::vector<std::string> { "view, stored no", "recorder, stored yes" }));
    EXPECT_TRUE(recorder.capturesSystemAudio.get());

    model->setRecordsKeystrokes(false);
    model->setRecordsKeystrokes(true);
    EXPECT_EQ(recorder.keystrokeAssignments, (std::vector<bool> { false, true }));
    EXPECT_EQ(stored("recording.keystrokes.enabled"), true);
}

TEST_F(EnvironmentSettingsModelTest, TheAccessibilityNoteShowsOnlyWhileShortcutsAreRecordedWithoutTheInputLayer)
{
    struct Case {
        const char* name;
        bool trusted;
        bool records;
        bool note;
    };
    const std::vector<Case> cases {
        { "on without the input layer", false, true, true },
        { "off without the input layer", false, false, false },
        { "on with it", true, true, false },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        inputEvents = entry.trusted;
        make();
        refresh();
        model->setRecordsKeystrokes(entry.records);
        settle();
        EXPECT_EQ(model->recordsKeystrokes(), entry.records);
        EXPECT_EQ(model->showsAccessibilityNote(), entry.note);
    }
}

TEST_F(EnvironmentSettingsModelTest, ARefreshAfterThePanesOwnWriteWritesNothingMore)
{
    preferences->set("capturesMicrophone", true);
    recorder.capturesMicrophone.set(true);
    make();
    refresh();
    int writes = 0;
    const Connection counting = preferences->didChange().connect([&] { ++writes; });
    microphone = DeviceAccess::denied;
    refresh();
    EXPECT_EQ(writes, 1) << "the refresh of the write's own notice writes again";
    model->handleMicrophoneToggle(false);
    settle();
    EXPECT_EQ(writes, 2);
}

TEST_F(EnvironmentSettingsModelTest, StoredValuesOfAnotherKindReadAsTheirDefaultsAndStayAsTheyAre)
{
    preferences->set("capturesSystemAudio", std::string("yes"));
    preferences->set("capturesMicrophone", std::int64_t(7));
    preferences->set("recording.keystrokes.enabled", std::string("no"));
    microphone = DeviceAccess::denied;
    make();
    refresh();
    EXPECT_FALSE(model->capturesSystemAudio());
    EXPECT_FALSE(model->capturesMicrophone());
    EXPECT_TRUE(model->recordsKeystrokes());
    EXPECT_EQ(preferences->stringValue("capturesSystemAudio"), "yes");
    EXPECT_EQ(preferences->integerValue("capturesMicrophone"), 7);
    EXPECT_EQ(preferences->stringValue("recording.keystrokes.enabled"), "no");
}

}
}
