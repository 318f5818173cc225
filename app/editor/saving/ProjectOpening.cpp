#include "app/editor/saving/ProjectOpening.h"

#include "app/state/AppState.h"
#include "app/state/flows/screenshots/ScreenshotFlow.h"
#include "app/state/projects/ProjectOpener.h"
#include "app/storage/package/ProjectBundleIO.h"
#include "app/storage/package/ProjectDocumentLoad.h"
#include "platform/text/Localizer.h"

namespace kestrovane::ProjectOpening {

ProjectOpenPanelSettings makeProjectOpenPanel()
{
    const auto& localizer = Localizer::shared();
    return {
        .allowedContentType = ProjectBundleIO::projectUTType(),
        .treatsPackagesAsDirectories = false,
        .canChooseFiles = true,
        .canChooseDirectories = false,
        .allowsMultipleSelection = false,
        .prompt = localizer.localizedString("Open"),
        .message = localizer.localizedString("Open Kestrovane project"),
    };
}

void showOpenPanel(AppState& appState, ProjectOpenPanel& panel)
{
    if (!appState.canBeginExternalEditorPresentation(true))
        return;
    // A second Open while the first panel's hand-over is still under way does nothing.
    if (appState.screenshotCaptureSession().screenshotPreviewTransitionID)
        return;
    const Uuid transitionID = appState.screenshotFlow().beginScreenshotPreviewTransition(true);

    panel.begin(makeProjectOpenPanel(), [state = appState.shared_from_this(), transitionID](std::optional<Url> chosen) {
        state->environment().mainExecutor.post([state, transitionID, chosen = std::move(chosen)] {
            using Resolution = ScreenshotCaptureSession::ScreenshotPreviewTransitionResolution;
            bool opened = false;
            if (chosen && state->canBeginExternalEditorPresentation(true))
                opened = state->projectOpener().openProject(*chosen, transitionID);
            state->screenshotCaptureSession().resolveScreenshotPreviewTransition(transitionID,
                opened ? Resolution::discard : Resolution::restore);
        });
    });
}

ProjectDocument loadProjectDocument(const Url& from, const DefaultsReading& preferences)
{
    return ProjectBundleIO::loadProjectDocument(from, preferences);
}

}
