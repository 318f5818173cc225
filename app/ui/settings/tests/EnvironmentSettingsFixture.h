#pragma once

#include "app/state/menu/AppNotificationName.h"
#include "app/ui/settings/EnvironmentSettingsModel.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/NotificationCenter.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

namespace kestrovane::test {

// The screen recorder's capture settings, with the microphone requests held until the test answers
// them, and every assignment of the keystroke switch as the recorder's own observer sees it.
struct ScriptedRecorder {
    Signal<> willChange;
    PublishedProperty<bool> capturesSystemAudio { willChange, false };
    PublishedProperty<bool> capturesMicrophone { willChange, false };
    PublishedProperty<bool> recordsKeystrokes { willChange, true };
    std::deque<std::function<void(MicrophonePermissionResult)>> requests;
    std::vector<bool> keystrokeAssignments;

    ScriptedRecorder()
    {
        recordsKeystrokes.observe([this](const bool&) { keystrokeAssignments.push_back(recordsKeystrokes.get()); });
    }
    EnvironmentSettingsModel::Recorder recorder()
    {
        return { .capturesSystemAudio = &capturesSystemAudio,
            .capturesMicrophone = &capturesMicrophone,
            .recordsKeystrokes = &recordsKeystrokes,
            .requestMicrophoneAccessIfNeeded = [this](std::function<void(MicrophonePermissionResult)> done) { requests.push_back(std::move(done)); },
            .owner = nullptr };
    }
    void answer(MicrophonePermissionResult result)
    {
        ASSERT_FALSE(requests.empty());
        auto done = std::move(requests.front());
        requests.pop_front();
        done(result);
    }
};

// The Default audio model over a real preference suite in a temporary folder, scripted probes whose
// answers run in the background queue the test drains, and a scripted recorder.
struct EnvironmentSettingsFixture {
    TemporaryDirectory folder;
    ManualClock clock;
    MainExecutor executor { clock };
    NotificationCenter notifications { executor };
    std::shared_ptr<UserDefaults> preferences = std::make_shared<UserDefaults>(folder / "standard.json", executor);
    ScriptedRecorder recorder;
    DeviceAccess microphone = DeviceAccess::granted;
    bool inputEvents = true;
    std::deque<std::function<void()>> background;
    std::shared_ptr<EnvironmentSettingsModel> model;

    EnvironmentSettingsModel::Services services()
    {
        return {
            .preferences = preferences,
            .recorder = recorder.recorder(),
            .probe = { .screenCapturePreflight = {},
                .isAccessibilityTrusted = [this] { return inputEvents; },
                .microphoneAccess = [this] { return microphone; },
                .cameraAccess = {} },
            .notifications = &notifications,
            .runInBackground = [this](std::function<void()> work) { background.push_back(std::move(work)); },
            .postToMain = [this](std::function<void()> task) { executor.post(std::move(task)); },
        };
    }
    void make() { model = EnvironmentSettingsModel::make(services()); }

    // Runs the probes waiting in the background and everything they and the suite hand to the main
    // thread, until nothing is left.
    void settle()
    {
        executor.runUntilIdle();
        while (!background.empty()) {
            auto work = std::move(background.front());
            background.pop_front();
            work();
            executor.runUntilIdle();
        }
    }
    void refresh()
    {
        model->refreshStoredState();
        settle();
    }
    std::optional<bool> stored(const char* key) const { return preferences->boolValue(key); }
};

}
