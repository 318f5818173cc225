#pragma once

#include "app/setup/AppInstallPresentationKind.h"
#include "app/setup/AppInstallPromptPolicy.h"
#include "app/setup/AppInstallRoots.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

class MainExecutor;

// Turns a user-started update check that the updater refused, because the application runs from a
// disk image or a translocated copy, into guidance to open it from Applications, shown once the
// application is idle: no modal window, no recording in its lifecycle, no export writing. One
// guidance per update controller, used on the main thread only.
class AppInstallUpdateGuidance {
public:
    // The updater's error domain and the codes of its refusals.
    static constexpr std::string_view updaterErrorDomain = "KestrovaneUpdaterErrorDomain";
    static constexpr long long runningFromDiskImageCode = 1003;
    static constexpr long long runningTranslocatedCode = 1005;

    // How long after a refused check the guidance may still appear, and how often idleness is asked.
    static constexpr double deadlineSeconds = 30;
    static constexpr double idleCheckSeconds = 0.2;

    struct UpdateError {
        std::optional<std::string> domain;
        std::optional<long long> code;
    };

    // What the guidance asks of the application; the shell passes its own.
    struct Environment {
        // Delays count on its clock.
        MainExecutor* executor = nullptr;
        std::function<bool()> isModalWindowShowing;
        std::function<bool()> isRecordingLifecycleOccupied;
        // Defaults to whether the export output-path registry holds any output lease.
        std::function<bool()> isExportWriting;
        // Runs the alert modally and answers its response.
        std::function<int(const AppInstallPresentationKind&)> present;
        std::function<void(const Url& folder)> openFolder;
        AppInstallRoots roots = AppInstallRoots::standard();
    };

    explicit AppInstallUpdateGuidance(Environment);
    // A pending guidance is dropped.
    ~AppInstallUpdateGuidance();
    AppInstallUpdateGuidance(const AppInstallUpdateGuidance&) = delete;
    AppInstallUpdateGuidance& operator=(const AppInstallUpdateGuidance&) = delete;

    // The updater asks whether it may perform a user-started check.
    void beginUserCycle();
    // A user-started cycle ended, with its error or none.
    void finishedUserCycle(const std::optional<UpdateError>&);

    static std::optional<AppInstallPromptPolicy::UpdateFailure> failure(const std::optional<std::string_view>& domain,
        std::optional<long long> code);

    const AppInstallPromptPolicy& policy() const;
    bool isPresentationPending() const;

private:
    struct Core;
    static void check(const std::weak_ptr<Core>&);
    static void finish(const std::weak_ptr<Core>&);

    std::shared_ptr<Core> m_core;
};

}
