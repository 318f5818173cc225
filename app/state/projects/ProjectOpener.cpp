#include "app/state/projects/ProjectOpener.h"

#include "app/state/errors/AppErrorQueue.h"
#include "app/state/screenshots/ProtectedInput.h"
#include "app/state/screenshots/ScreenshotCaptureSession.h"
#include "app/state/windows/AppWindow.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "app/storage/package/ProjectDocumentLoad.h"
#include "platform/error/ErrorDescription.h"
#include "platform/fs/PathResolution.h"
#include "platform/log/Log.h"
#include "platform/log/Signposter.h"
#include "platform/text/Localizer.h"

namespace kestrovane {

namespace {

const Log& openingLogger()
{
    static const Log log("EditorPresentation");
    return log;
}

EditorWindowMatching::Request matchingRequest(const Project& project, const Url& fileURL)
{
    return { project.id, symlinkResolvedFileUrl(project.sourceVideoURL), symlinkResolvedFileUrl(fileURL), EditorFileIdentity::of(fileURL) };
}

}

ProjectOpener::ProjectOpener(Services services, Host& host)
    : m_services(services)
    , m_host(host)
{
}

bool ProjectOpener::openProject(const Url& from, const std::optional<Uuid>& previewTransitionID)
{
    using Resolution = ScreenshotCaptureSession::ScreenshotPreviewTransitionResolution;
    if (!m_host.canBeginExternalEditorPresentation(true))
        return false;

    // One transition at a time keeps a preview card and an opening editor from fighting over the screen.
    auto& session = m_services.screenshotCaptureSession;
    const auto& pendingTransitionID = session.screenshotPreviewTransitionID;
    std::optional<Uuid> ownedTransitionID;
    if (!previewTransitionID) {
        if (pendingTransitionID) {
            openingLogger().notice("Open project ignored: a screenshot preview handoff is in progress");
            return false;
        }
        ownedTransitionID = m_host.beginScreenshotPreviewTransition(true);
    } else if (pendingTransitionID != previewTransitionID) {
        openingLogger().notice("Open project ignored: the screenshot preview handoff it came from ended");
        return false;
    }
    const auto resolveOwnedTransition = [&](bool opened) {
        if (ownedTransitionID)
            session.resolveScreenshotPreviewTransition(*ownedTransitionID, opened ? Resolution::discard : Resolution::restore);
    };

    // No export or save may write over the package while it is read.
    const ProtectedInput protection(from, true);
    auto& errors = m_services.errors;
    if (!protection.isGranted()) {
        errors.showError(Localizer::shared().localizedString(ProtectedInput::refusedMessage));
        resolveOwnedTransition(false);
        return false;
    }

    auto interval = PerformanceSignposts::signposter().beginInterval("ProjectOpen");
    bool opened = false;
    std::optional<ProjectDocument> document;
    try {
        document = ProjectBundleIO::loadProjectDocument(from, m_services.preferences);
    } catch (...) {
        const auto error = std::current_exception();
        m_host.reportProjectFailure(HandledDiagnostics::ProjectOperation::open, error);
        errors.showError(errorDescription(error));
    }
    if (document) {
        opened = presentProjectDocument(*document, from).has_value();
        if (!opened)
            errors.showError(Localizer::shared().localizedString("Editor couldn’t be opened"));
    }
    resolveOwnedTransition(opened);
    interval.end();
    return opened;
}

std::optional<Uuid> ProjectOpener::presentProjectDocument(const ProjectDocument& document, const Url& fileURL)
{
    if (!m_host.canBeginExternalEditorPresentation(false))
        return std::nullopt;
    m_host.runEditorHandOverSteps();
    m_host.warmUpEditorMasterAssets();
    auto& editors = m_services.editorWindows;
    editors.deduplicateTrackedWindows();

    const auto request = matchingRequest(document.project, fileURL);
    if (!editors.prepareRetiredEditorsForReopen(request))
        return std::nullopt;
    std::optional<Uuid> sessionID;
    if (auto existing = editors.existingController(request)) {
        if (const auto& window = existing->window) {
            if (window->isMiniaturized())
                window->deminiaturize();
            m_host.activateApplication();
            window->makeKey();
            window->orderFrontRegardless();
        }
        sessionID = existing->sessionID;
    } else {
        sessionID = m_host.openEditor(document, fileURL, request);
    }
    if (sessionID) {
        m_host.dismissScreenshotPreview();
        m_host.noteRecentProject(fileURL);
    }
    return sessionID;
}

}
