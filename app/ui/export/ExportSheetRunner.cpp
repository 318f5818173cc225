#include "app/ui/export/ExportSheetRunner.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/export/EditorExports.h"
#include "app/editor/export/runs/ExportOutputPathSlot.h"
#include "app/storage/durable/DurableOutputFile.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/exports/VideoExporting.h"
#include "app/ui/export/ExportRemainingTimeEstimator.h"
#include "app/ui/export/ExportSavePanel.h"
#include "app/ui/export/ExportSheetController.h"
#include "app/ui/export/ExportSheetRun.h"
#include "app/ui/export/ExportStartRefusal.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Localizer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestrovane {

namespace {

std::string anotherExportInProgress()
{
    return Localizer::shared().localizedString("Another export is already in progress.");
}

}

// What the exporters' callbacks carry: the run, the editor it claims, what its result needs, and the
// sheet, which may be gone by the time they arrive.
struct ExportSheetRunner::Delivery {
    std::weak_ptr<ExportSheetRunner*> sheet;
    std::shared_ptr<EditorViewModel> viewModel;
    std::shared_ptr<ExportSheetRun> run;
    std::shared_ptr<UserDefaults> userDefaults;
    ExportRecoveryReviewSink recoveryReview;
    MainExecutor::Poster main;

    ExportSheetRunner* liveSheet() const
    {
        const auto alive = sheet.lock();
        return alive ? *alive : nullptr;
    }

    // The sheet while it still shows this run: not once it was cancelled, removed or moved on.
    ExportSheetRunner* showingSheet() const
    {
        auto* live = liveSheet();
        return live && live->isCurrent(*run) && live->m_controller.state().isExporting ? live : nullptr;
    }

    // The result reaches the editor only while the run still holds what it started with; a sheet that
    // is still there shows it.
    void finish(const std::optional<ExportedFile>& file, const std::exception_ptr& error) const
    {
        auto& exports = viewModel->exports();
        auto* shown = showingSheet();
        const bool held = run->ownsOutputPath(exports) && (!run->videoLease || exports.videoExportOwnership().owns(*run->videoLease));
        if (!held) {
            if (shown)
                shown->abandon(run);
            return;
        }
        run->finished = true;
        if (shown) {
            auto& state = shown->m_controller.runState();
            state.imageExportLease.reset();
            state.videoExportLease.reset();
        }
        const auto outcome = finishExportSheetRun(*viewModel, *run, file, error, *userDefaults, recoveryReview);
        run->releaseOutputPath(exports);
        // An image run's lease ends after this returns; a video lease that storing the defaults did not
        // end ends here.
        if (run->videoLease)
            exports.videoExportOwnership().release(*run->videoLease);
        if (auto* sheet = showingSheet())
            sheet->show(run, outcome);
    }
};

ExportSheetRunner::ExportSheetRunner(std::shared_ptr<EditorViewModel> viewModel, ExportSheetController& controller, Environment environment)
    : m_viewModel(std::move(viewModel))
    , m_controller(controller)
    , m_environment(std::move(environment))
    , m_lifetime(std::make_shared<ExportSheetRunner*>(this))
{
    if (!m_environment.runInBackground)
        m_environment.runInBackground = [](std::function<void()> work) { WorkerPool::shared().submit(std::move(work)); };
    if (!m_environment.validateDestination)
        m_environment.validateDestination = [](const std::filesystem::path& path) { DurableOutputFile::validateRegularFileDestination(path, FileSystem::real()); };
    if (!m_environment.recoveryReview.includeFailure && !m_environment.recoveryReview.includeCurrentExportRecovery)
        m_environment.recoveryReview = ExportRecoveryReviewSink::applicationStore();
}

ExportSheetRunner::~ExportSheetRunner() = default;

void ExportSheetRunner::changed()
{
    m_controller.runStateChanged();
}

void ExportSheetRunner::refuse(std::string message)
{
    m_controller.runState().exportError = std::move(message);
    changed();
}

void ExportSheetRunner::startExport()
{
    if (auto refusal = exportStartRefusal(*m_viewModel, m_environment.recoveryLease)) {
        refuse(std::move(*refusal));
        return;
    }
    auto run = prepareRun();
    if (!run)
        return;
    auto& exports = m_viewModel->exports();
    // The run holds the export now: a size trial in flight stops before the panel opens, so that none
    // takes the workers and the main thread from the panel a person types into, nor runs beside the
    // export that follows.
    exports.refreshExportSizeTrials();
    exports.repairExportFilenameIfNeeded();
    run->format = run->videoSnapshot ? run->videoSnapshot->settings.format
        : run->imageSnapshot         ? run->imageSnapshot->settings.format
                                     : *exports.exportFormat();

    // The panel's modal loop runs the application meanwhile: the sheet, and this runner with it, may
    // be gone when it returns, so nothing of this object is touched before that is known.
    const auto request = ExportSavePanelRequest::forExport(*m_viewModel, run->format, *m_environment.userDefaults);
    const auto panel = m_environment.savePanel;
    const std::weak_ptr<ExportSheetRunner*> sheet = m_lifetime;
    const auto viewModel = m_viewModel;
    const auto chosen = panel ? panel->run(request) : std::nullopt;
    if (sheet.expired()) {
        run->releaseLeases(viewModel->exports());
        return;
    }
    auto& state = m_controller.runState();
    if (!chosen) {
        run->releaseLeases(exports);
        state.imageExportLease.reset();
        state.videoExportLease.reset();
        changed();
        return;
    }
    run->outputURL = Url::fileUrl(chosen->string());
    state.isExporting = true;
    state.exportProgress = 0;
    state.isRetryingWithFallbackEncoder = false;
    state.exportError.reset();
    state.exportCancelled = false;
    state.exportStartedAt.reset();
    state.estimatedRemaining.reset();
    m_controller.exportPreparationTask = run->preparation;
    m_currentRun = run;
    changed();
    m_environment.mainExecutor->post([sheet, run] {
        if (const auto alive = sheet.lock())
            (*alive)->checkDestination(run);
    });
}

std::shared_ptr<ExportSheetRun> ExportSheetRunner::prepareRun()
{
    auto& model = *m_viewModel;
    auto& exports = model.exports();
    auto& state = m_controller.runState();
    auto run = std::make_shared<ExportSheetRun>();
    try {
        if (model.project->mediaKind == MediaKind::screenshot) {
            model.requirePendingEdits(EditorPendingEditRegistry::Reason::export_);
            run->imageSnapshot.emplace(exports);
            run->imageLease = exports.imageExportOwnership().begin(ImageExportOwner::exportSheet());
            if (!run->imageLease) {
                refuse(anotherExportInProgress());
                return nullptr;
            }
            state.imageExportLease = run->imageLease;
        } else {
            const Uuid sessionID = state.videoDefaultsSessionID.value_or(exports.exportSheetSessionID());
            exports.prepareCaptionInputForVideoExport();
            run->videoSnapshot.emplace(exports, sessionID);
            run->videoLease = exports.videoExportOwnership().begin(VideoExportOwner::exportSheet(sessionID));
            if (!run->videoLease) {
                refuse(anotherExportInProgress());
                return nullptr;
            }
            state.videoExportLease = run->videoLease;
        }
    } catch (const std::exception& error) {
        refuse(errorDescription(error));
        return nullptr;
    }
    return run;
}

void ExportSheetRunner::checkDestination(const std::shared_ptr<ExportSheetRun>& run)
{
    const auto stop = run->preparation.get_token();
    const std::filesystem::path destination = run->outputURL.localFilePath().value_or(std::string());
    m_environment.runInBackground([stop, destination, validate = m_environment.validateDestination, main = m_environment.mainExecutor->poster(),
                                      sheet = std::weak_ptr(m_lifetime), run] {
        std::exception_ptr failure;
        try {
            DurableOutputFile::validateRegularFileDestinationInBackground(destination, stop, validate, [](std::function<void()> check) { check(); });
        } catch (...) {
            failure = std::current_exception();
        }
        main.post([sheet, run, failure] {
            if (const auto alive = sheet.lock())
                (*alive)->destinationChecked(run, failure);
        });
    });
}

void ExportSheetRunner::destinationChecked(const std::shared_ptr<ExportSheetRun>& run, const std::exception_ptr& failure)
{
    // Cancel and removal gave back the run's claims themselves and left the run.
    if (run->preparation.stop_requested())
        return;
    auto& exports = m_viewModel->exports();
    if (!run->ownsLeases(exports)) {
        abandon(run);
        return;
    }
    m_controller.exportPreparationTask.reset();
    std::exception_ptr refusal = failure;
    if (!refusal && m_environment.recoveryLease) {
        try {
            m_environment.recoveryLease->requireReadyForNewOperation();
        } catch (...) {
            refusal = std::current_exception();
        }
    }
    if (!refusal && ExportOutputPathRegistry::shared().withState([&](const auto& registry) { return registry.isProtectedInput(run->outputURL); }))
        refusal = std::make_exception_ptr(ExportError::invalidOutputDestination());
    if (refusal) {
        endRun(run, errorDescription(refusal));
        return;
    }
    beginWriting(run);
}

void ExportSheetRunner::beginWriting(const std::shared_ptr<ExportSheetRun>& run)
{
    auto& exports = m_viewModel->exports();
    run->outputPathLease = exports.outputPath().beginExportOutputPath(run->outputURL);
    if (!run->outputPathLease) {
        endRun(run, anotherExportInProgress());
        return;
    }
    m_controller.runOutputPathLease = run->outputPathLease;
    auto& state = m_controller.runState();
    state.isExporting = true;
    state.exportError.reset();
    state.exportCancelled = false;
    state.exportProgress = 0;
    state.isRetryingWithFallbackEncoder = false;
    state.exportStartedAt = m_environment.mainExecutor->clock().continuousNow();
    state.estimatedRemaining.reset();
    changed();
    // An image run that could not start may already have delivered its own failure.
    if (!dispatch(run) && !run->finished)
        endRun(run, anotherExportInProgress());
}

bool ExportSheetRunner::dispatch(const std::shared_ptr<ExportSheetRun>& run)
{
    auto& exports = m_viewModel->exports();
    const auto delivery = std::make_shared<const Delivery>(Delivery { .sheet = m_lifetime, .viewModel = m_viewModel, .run = run,
        .userDefaults = m_environment.userDefaults, .recoveryReview = m_environment.recoveryReview, .main = m_environment.mainExecutor->poster() });
    // Progress and the fallback notice come from the exporters' threads; each is looked at on the main
    // thread, where only a run that still holds its claims may change the sheet.
    auto progress = [delivery](double value) {
        delivery->main.post([delivery, value] {
            if (auto* sheet = delivery->liveSheet())
                sheet->acceptProgress(*delivery->run, value);
        });
    };
    if (m_viewModel->project->mediaKind == MediaKind::screenshot) {
        if (!run->imageLease || !run->imageSnapshot || !exports.imageExportOwnership().owns(*run->imageLease))
            return false;
        // Delivered on the main thread, before the image lease ends.
        auto completion = [delivery](std::optional<ExportedFile> file, std::exception_ptr error) { delivery->finish(file, error); };
        return exports.startImageExport(*run->imageLease, *run->imageSnapshot, run->imageSnapshot->settings.preset, run->format,
            run->imageSnapshot->resolutionScale, run->outputURL, run->outputPathLease, std::move(progress), std::move(completion));
    }
    if (!run->videoSnapshot || !m_environment.exporter)
        return false;
    auto fallback = [delivery] {
        delivery->main.post([delivery] {
            if (auto* sheet = delivery->liveSheet())
                sheet->acceptFallbackRetry(*delivery->run);
        });
    };
    auto completion = [delivery](std::optional<ExportedFile> file, std::exception_ptr error) {
        delivery->main.post([delivery, file = std::move(file), error] { delivery->finish(file, error); });
    };
    exportSnapshot(*m_environment.exporter, *run->videoSnapshot, run->outputURL, *run->outputPathLease, m_environment.recoveryLease,
        std::move(progress), std::move(fallback), std::move(completion));
    return true;
}

void ExportSheetRunner::endRun(const std::shared_ptr<ExportSheetRun>& run, std::optional<std::string> message)
{
    auto& exports = m_viewModel->exports();
    run->releaseLeases(exports);
    run->releaseOutputPath(exports);
    run->finished = true;
    auto& state = m_controller.runState();
    state.imageExportLease.reset();
    state.videoExportLease.reset();
    state.isExporting = false;
    if (message)
        state.exportError = std::move(message);
    m_controller.exportPreparationTask.reset();
    m_controller.runOutputPathLease.reset();
    if (isCurrent(*run))
        m_currentRun.reset();
    changed();
}

void ExportSheetRunner::abandon(const std::shared_ptr<ExportSheetRun>& run)
{
    // The sheet left the run itself (cancel, removal) or has moved on to another.
    if (!isCurrent(*run) || !m_controller.state().isExporting)
        return;
    endRun(run, std::nullopt);
}

void ExportSheetRunner::acceptProgress(const ExportSheetRun& run, double progress)
{
    if (!std::isfinite(progress) || !isCurrent(run))
        return;
    auto& exports = m_viewModel->exports();
    if (!run.ownsOutputPath(exports) || !run.ownsLeases(exports)) {
        abandon(m_currentRun);
        return;
    }
    auto& state = m_controller.runState();
    state.exportProgress = std::clamp(progress, 0.0, 1.0);
    state.estimatedRemaining = ExportRemainingTimeEstimator::estimatedRemaining(state.exportStartedAt,
        m_environment.mainExecutor->clock().continuousNow(), state.exportProgress, state.estimatedRemaining);
    changed();
}

void ExportSheetRunner::acceptFallbackRetry(const ExportSheetRun& run)
{
    auto& exports = m_viewModel->exports();
    if (!isCurrent(run) || !run.videoLease || !exports.videoExportOwnership().owns(*run.videoLease) || !run.ownsOutputPath(exports))
        return;
    auto& state = m_controller.runState();
    if (state.isRetryingWithFallbackEncoder)
        return;
    state.isRetryingWithFallbackEncoder = true;
    changed();
}

void ExportSheetRunner::show(const std::shared_ptr<ExportSheetRun>& run, const ExportSheetRunOutcome& outcome)
{
    auto& state = m_controller.runState();
    state.isExporting = false;
    if (outcome.exportError)
        state.exportError = outcome.exportError;
    if (outcome.exportedURL) {
        state.exportedURL = outcome.exportedURL;
        state.exportRecoveryWarning = outcome.exportRecoveryWarning;
    }
    m_controller.runOutputPathLease.reset();
    if (isCurrent(*run))
        m_currentRun.reset();
    changed();
}

}
