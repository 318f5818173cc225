#include "app/ui/export/ExportSheetRunResult.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/export/EditorExports.h"
#include "app/model/project/AppPreferences.h"
#include "app/ui/export/ExportSheetRun.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/error/ErrorDescription.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"

#include <sys/stat.h>

namespace kestrovane {

namespace {

const Log& sheetLog()
{
    static const Log log("ExportSheet");
    return log;
}

bool isCancellation(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ExportError& exportError) {
        return exportError.kind() == ExportError::Kind::cancelled;
    } catch (...) {
        return false;
    }
}

void includeFailureInReview(const std::exception_ptr& error, const ExportRecoveryReviewSink& review)
{
    if (!review.includeFailure)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        review.includeFailure(failure);
    } catch (...) {
    }
}

// Whether anything stands at the path, following links: a dangling link shows no file.
bool fileExists(const std::filesystem::path& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

// The next save panel opens in the folder of the file just written, in this editor or another.
void rememberFolder(const std::filesystem::path& file, UserDefaults& defaults)
{
    try {
        AppPreferences::setScreenshotSaveDirectory(file.parent_path(), defaults);
    } catch (const std::exception& error) {
        sheetLog().error("The export folder was not remembered: {error}", { privateField("error", errorDescription(error)) });
    }
}

void recordRunSettings(EditorViewModel& viewModel, const ExportSheetRun& run, UserDefaults& defaults)
{
    auto& exports = viewModel.exports();
    if (run.videoSnapshot) {
        const auto& snapshot = *run.videoSnapshot;
        if (run.videoLease
            && exports.persistVideoExportDefaults(snapshot.settings, snapshot.editedDefaultFields, snapshot.sessionID, run.videoLease, defaults)) {
            exports.applySuccessfulVideoExportMetadata(snapshot);
            return;
        }
        // The file is written all the same; only the defaults and the project's record of the run
        // are skipped, since the lease they belong to is no longer the run's.
        sheetLog().error("The export's settings were not stored: its export lease had ended");
        return;
    }
    if (run.imageSnapshot)
        exports.recordSuccessfulImageExport(*run.imageSnapshot);
}

}

ExportSheetRunOutcome finishExportSheetRun(EditorViewModel& viewModel, const ExportSheetRun& run, const std::optional<ExportedFile>& file,
    const std::exception_ptr& error, UserDefaults& defaults, const ExportRecoveryReviewSink& review)
{
    if (error || !file) {
        const auto failure = error ? error : std::make_exception_ptr(ExportError::unknown());
        includeFailureInReview(failure, review);
        if (isCancellation(failure))
            return {};
        return { .exportError = errorDescription(failure), .exportedURL = std::nullopt, .exportRecoveryWarning = std::nullopt };
    }
    const std::filesystem::path output = run.outputURL.localFilePath().value_or(file->outputURL.string());
    if (const auto& warning = file->recoveryWarning; warning && review.includeCurrentExportRecovery)
        review.includeCurrentExportRecovery(output, warning->recoveryPaths, warning->journalPath);
    if (!fileExists(output)) {
        const auto message = fillPlaceholders(Localizer::shared().localizedString("Saved, but Kestrovane can’t see the file right now: %@"),
            { output.string() });
        return { .exportError = message, .exportedURL = std::nullopt, .exportRecoveryWarning = std::nullopt };
    }
    recordRunSettings(viewModel, run, defaults);
    rememberFolder(output, defaults);
    return { .exportError = std::nullopt, .exportedURL = run.outputURL, .exportRecoveryWarning = file->recoveryWarning };
}

}
