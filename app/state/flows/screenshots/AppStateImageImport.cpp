#include "app/state/AppState.h"

#include "app/state/errors/AppErrorQueue.h"
#include "app/state/imports/MediaImportFiles.h"
#include "app/state/screenshots/ProtectedInput.h"
#include "app/state/screenshots/ScreenshotHistory.h"
#include "app/state/screenshots/ScreenshotProject.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/exec/Clock.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"

#include <QImage>

namespace kestrovane {

namespace {

const Log& importLog()
{
    static const Log log("MediaImport");
    return log;
}

}

bool AppState::passesImportGate(bool presentsError, bool requiresHeadlessOwnership)
{
    if (requiresHeadlessOwnership)
        return !isCaptureOwningScreen();
    return canBeginExternalEditorPresentation(presentsError);
}

std::optional<Uuid> AppState::editorSessionShowing(const Project& project) const
{
    const auto& editors = m_environment.editorWindows;
    if (editors.hasSession(project.id))
        return project.id;
    return editors.sessionIDForSourceVideoURL(project.sourceVideoURL);
}

std::optional<Uuid> AppState::importImageForEditing(const Url& url, bool presentsError, bool requiresHeadlessOwnership)
{
    if (!passesImportGate(presentsError, requiresHeadlessOwnership))
        return std::nullopt;
    const ProtectedInput protection(url, false);
    if (!protection.isGranted()) {
        if (presentsError)
            errors().showError(Localizer::shared().localizedString(ProtectedInput::refusedMessage));
        return std::nullopt;
    }
    auto image = MediaImportFiles::loadEditableImportedImage(url);
    if (!image) {
        if (presentsError)
            errors().showError(Localizer::shared().localizedString("Couldn’t import image"));
        return std::nullopt;
    }

    // The history copy outlives the imported file; when it cannot be made the project keeps the file.
    Url source = url;
    try {
        m_environment.lease.requireReadyForNewOperation();
        const auto& history = m_environment.screenshotHistory;
        if (!history)
            throw std::runtime_error("There is no screenshot history");
        const auto copy = history->makeHistoryURL(m_environment.lease);
        history->writeImageToHistory(*image, 1, copy, false, m_environment.lease);
        source = Url::fileUrl(copy.string());
    } catch (const std::exception& error) {
        importLog().notice("Imported image kept in place: it could not be copied into the screenshot history",
            { publicField("reason", error.what()) });
    }

    const auto project = ScreenshotProject::imported(source, std::move(image), ScreenshotProject::fileBaseName(url), *m_environment.preferences,
        m_environment.clock.wallNow());
    transitionToEditor(project);
    return editorSessionShowing(project);
}

}
