#pragma once

#include "app/capture/device/tests/DeviceRecorderFixture.h"
#include "app/shell/recording/DeviceRecorderControlBinding.h"
#include "app/state/menu/AppNotificationName.h"
#include "app/state/screenshots/ScreenshotPreviewStacking.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/ui/home/flows/HomeDeviceCaptureOperations.h"
#include "platform/paths/Paths.h"
#include "tests/support/FolderRecordingRescue.h"

#include <fstream>
#include <future>

namespace kestrovane::deviceCaptureStateFixture {

using Outcome = DeviceCaptureStartOutcome;

// The alerts of the state, with the camera prompt counted.
class Alerts final : public test::ScriptedAlertPresenter {
public:
    int cameraPrompts = 0;
    void presentCameraPermission() override { ++cameraPrompts; }
};

// The preview stack, keeping the sizes of the pictures it is handed.
class PreviewStack final : public ScreenshotPreviewStacking {
public:
    std::vector<QSize> shown;
    std::optional<Uuid> show(std::shared_ptr<const QImage>, std::shared_ptr<const QImage> fullImage, const Project&,
        const std::optional<DisplayScreen>&) override
    {
        shown.push_back(fullImage ? fullImage->size() : QSize());
        return Uuid::random();
    }
    void refreshEntry(const Uuid&, std::shared_ptr<const QImage>, std::shared_ptr<const QImage>) override { }
    void clearTransientSourceImage(const Uuid&) override { }
    std::optional<Project> entryProject(const Uuid&) const override { return std::nullopt; }
    void replaceEntryProject(const Uuid&, const Project&) override { }
};

// The real device recorder on clip devices under the real application state, both on the fixture's
// executor and manual clock; the countdowns, the camera answer, the alerts and the overlay window are
// the test's.
class DeviceCaptureState : public deviceRecorderFixture::DeviceRecorder {
protected:
    DeviceCaptureState()
    {
        // The lease makes its own folder, in a private one.
        std::filesystem::create_directories(folder / "data");
        std::filesystem::permissions(folder / "data", std::filesystem::perms::owner_all);
        lease.start([] {}).wait();
    }
    ~DeviceCaptureState() override
    {
        if (recorder)
            recorder->onRecordingCompletion = [](const RecordingCompletionOutcome&) { };
        operations.reset();
        state.reset();
        main.runUntilIdle();
    }

    void makeState(SharedRecoveryProcessLease* operationsLease = nullptr)
    {
        if (!recorder)
            makeRecorder();
        binding = std::make_shared<DeviceRecorderControlBinding>(recorder);
        AppStateHooks hooks;
        hooks.makeRecordingOverlayWindowController = [this] { return overlay; };
        AppState::Environment environment { main, pool, clock, lease, alerts, editorWindows, revealer, launchRecord, userDefaults, rescue,
            std::move(hooks) };
        environment.makeDeviceRecorder = [this] { return binding; };
        environment.notifications = &notifications;
        environment.screenshotCountdown = screenshotCountdown;
        environment.screenshotPreviewStack = previewStack;
        environment.screenshotHistory = screenshotHistory;
        state = AppState::make(std::move(environment));
        state->toolbarPresentationState.homeToolbarWindow = toolbar;
        operations = HomeDeviceCaptureOperations::make(state,
            {
                .deviceRecorder = recorder,
                .lease = operationsLease,
                .requestCameraAccess = [this] { return askCamera(); },
                .runRecordingStartCountdown = [this](int seconds, std::uint32_t display, const std::string&,
                                                  std::function<void(bool)> done) { recordingCountdowns.push_back({ seconds, display, std::move(done) }); },
                .makeStillSessionController = [this] {
                    discovery->prepare();
                    return DeviceCaptureSessionController::create({ *discovery, main, localizer, pool });
                },
                // The name is reserved as an empty file, as the History does.
                .deferredHistoryResult = [this](std::shared_ptr<const QImage> image) {
                    const auto url = screenshotHistory->makeHistoryURL(lease);
                    std::ofstream { url };
                    if (onReserve)
                        onReserve();
                    return ScreenshotCaptureResult { image, url, 1 };
                },
            });
        hiddenToolbar = notifications.addObserver(AppNotificationName::didHideHomeToolbar, [this](const std::any&) { ++toolbarHides; });
    }

    std::vector<std::string> takeQueuedErrors() { return test::AppStateFixture::takeQueuedErrors(*state); }

    CameraPermissionResult askCamera()
    {
        if (cameraGate)
            cameraGate->wait();
        return camera;
    }

    // Runs the executor, moving the clock as discovery's retries and the stills' waits need.
    template<typename T>
    Outcome prepared(const Future<T>& future)
    {
        stepUntilSettled(future, 0.25);
        return future.isSettled() ? future.get() : Outcome::denied();
    }
    bool drive(const std::function<bool()>& condition)
    {
        for (int step = 0; step < 2000 && !condition(); ++step) {
            clock.advance(0.05);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            main.runUntilIdle();
        }
        return condition();
    }

    struct Countdown {
        int seconds;
        std::uint32_t display;
        std::function<void(bool)> done;
    };

    // The support and temporary folders are the fixture's, so the lease trusts its folder.
    Paths::ScopedOverrides overrides { { .home = folder / "home", .dataHome = folder / "data", .temporaryDirectory = folder / "tmp",
        .cacheHome = folder / "cache" } };
    SharedRecoveryProcessLease lease { RecordingStorageNamespace::currentApplicationSupportDirectoryURL(), SharedRecoveryProcessLease::sharedLockFilename };
    Alerts alerts;
    test::RecordingEditorWindows editorWindows;
    test::RecordingFolderRevealer revealer;
    AppState::LaunchRecord launchRecord;
    NotificationCenter notifications { main };
    std::shared_ptr<test::FolderRecordingRescue> rescue = std::make_shared<test::FolderRecordingRescue>(folder / "Rescued");
    std::shared_ptr<test::TestWindow> toolbar = std::make_shared<test::TestWindow>(std::string(KestrovaneWindowID::main));
    std::shared_ptr<test::LoggingOverlayController> overlay = std::make_shared<test::LoggingOverlayController>();
    std::shared_ptr<test::ManualCountdown> screenshotCountdown = std::make_shared<test::ManualCountdown>();
    std::shared_ptr<PreviewStack> previewStack = std::make_shared<PreviewStack>();
    std::shared_ptr<test::FolderScreenshots> screenshotHistory = std::make_shared<test::FolderScreenshots>(folder / "History");
    // Runs as a still's History name is reserved.
    std::function<void()> onReserve;
    std::vector<Countdown> recordingCountdowns;
    CameraPermissionResult camera = CameraPermissionResult::granted;
    std::shared_ptr<std::shared_future<void>> cameraGate;
    int toolbarHides = 0;
    NotificationCenter::Observation hiddenToolbar;
    std::shared_ptr<DeviceRecorderControlBinding> binding;
    std::shared_ptr<AppState> state;
    std::shared_ptr<HomeDeviceCaptureOperations> operations;
};

}
