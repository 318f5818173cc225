#include "app/ui/export/ExportStartRefusal.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/saving/EditorSaving.h"
#include "app/editor/export/EditorExports.h"
#include "app/model/project/ProjectBundleError.h"
#include "app/storage/durable/ExportError.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/text/Localizer.h"

namespace kestrovane {

std::optional<std::string> exportStartRefusal(const EditorViewModel& viewModel, SharedRecoveryProcessLease* recoveryLease)
{
    if (recoveryLease) {
        try {
            recoveryLease->requireReadyForNewOperation();
        } catch (const Error& error) {
            return error.message();
        }
    }
    const auto& exports = viewModel.exports();
    if (auto limit = exports.exportLimitWarningMessage())
        return limit;
    if (viewModel.saving().projectSaveActivityCount() >= 1)
        return ProjectBundleError::destinationInUse().message();
    const bool screenshot = viewModel.project->mediaKind == MediaKind::screenshot;
    if (screenshot ? exports.imageExportOwnership().activeLease.has_value() : exports.isVideoExportBusy())
        return Localizer::shared().localizedString("Another export is already in progress.");
    if (screenshot && !*viewModel.sourceImage)
        return ExportError::imageNotLoaded().message();
    return std::nullopt;
}

}
