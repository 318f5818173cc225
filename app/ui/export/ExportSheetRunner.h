#pragma once

#include "app/editor/export/ExportRecoveryReviewSink.h"
#include "app/ui/export/ExportSheetRunResult.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrovane {

class EditorViewModel;
class ExportSavePanel;
class ExportSheetController;
class MainExecutor;
class SharedRecoveryProcessLease;
class UserDefaults;
class VideoExporting;
struct ExportSheetRun;

// The export sheet's run, from the press of its export button until the file is written, the attempt
// failed or it was cancelled: the start checks, the editor's export lease and the frozen inputs, the
// save panel, the destination check off the main thread, the output path, the hand-over to the image
// or video exporter, their progress and result. It sets the run's part of the sheet's state. Main
// thread only; what the exporters report after the sheet is gone still gives back the run's claims
// and records its result in the editor, and touches nothing of the sheet.
class ExportSheetRunner {
public:
    struct Environment {
        MainExecutor* mainExecutor = nullptr;
        std::shared_ptr<UserDefaults> userDefaults;
        std::shared_ptr<ExportSavePanel> savePanel;
        // The sheet's own video exporter.
        std::shared_ptr<VideoExporting> exporter;
        // Refuses starts while recovery storage is not ready; none checks nothing.
        SharedRecoveryProcessLease* recoveryLease = nullptr;
        // Runs the destination check off the main thread.
        std::function<void(std::function<void()>)> runInBackground;
        // The check of the chosen destination; a plain new or regular file passes by default.
        std::function<void(const std::filesystem::path&)> validateDestination;
        // Where the files a run kept go; the application's review store when empty.
        ExportRecoveryReviewSink recoveryReview;
    };

    ExportSheetRunner(std::shared_ptr<EditorViewModel>, ExportSheetController&, Environment);
    ~ExportSheetRunner();
    ExportSheetRunner(const ExportSheetRunner&) = delete;
    ExportSheetRunner& operator=(const ExportSheetRunner&) = delete;

    // The sheet's primary action. A refusal shows its message and holds nothing.
    void startExport();
    // The run in flight, if any.
    const std::shared_ptr<ExportSheetRun>& currentRun() const { return m_currentRun; }

private:
    using Lifetime = std::shared_ptr<ExportSheetRunner*>;
    struct Delivery;

    void refuse(std::string message);
    // Freezes the inputs and takes the export lease; none after a refusal.
    std::shared_ptr<ExportSheetRun> prepareRun();
    void checkDestination(const std::shared_ptr<ExportSheetRun>&);
    void destinationChecked(const std::shared_ptr<ExportSheetRun>&, const std::exception_ptr&);
    void beginWriting(const std::shared_ptr<ExportSheetRun>&);
    // Hands the run to its exporter; false when it could not be started.
    bool dispatch(const std::shared_ptr<ExportSheetRun>&);
    // Ends a run that goes no further: its claims given back, the settings shown with the message.
    void endRun(const std::shared_ptr<ExportSheetRun>&, std::optional<std::string> message);
    // A run whose leases someone else ended: the sheet goes back to the settings, unless it has
    // already left the run itself.
    void abandon(const std::shared_ptr<ExportSheetRun>&);
    void acceptProgress(const ExportSheetRun&, double progress);
    void acceptFallbackRetry(const ExportSheetRun&);
    void show(const std::shared_ptr<ExportSheetRun>&, const ExportSheetRunOutcome&);
    bool isCurrent(const ExportSheetRun& run) const { return m_currentRun.get() == &run; }
    void changed();

    std::shared_ptr<EditorViewModel> m_viewModel;
    ExportSheetController& m_controller;
    Environment m_environment;
    std::shared_ptr<ExportSheetRun> m_currentRun;
    Lifetime m_lifetime;
};

}
