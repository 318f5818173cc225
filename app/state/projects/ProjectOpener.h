#pragma once

#include "app/state/windows/EditorWindowMatching.h"
#include "platform/diagnostics/HandledDiagnostics.h"
#include "platform/fs/Url.h"
#include "platform/uuid/Uuid.h"

#include <exception>
#include <optional>
#include <string_view>

namespace kestrovane {

class AppErrorQueue;
class DefaultsReading;
class EditorWindowStoring;
class ScreenshotCaptureSession;
struct ProjectDocument;

// Opens project packages in editor windows, or brings forward the editor that has one open. Owned by
// the application state; main thread only.
class ProjectOpener {
public:
    // What opening reaches of the rest of the application state.
    class Host {
    public:
        // Whether an editor may be presented now; when asked, the user is told why not.
        virtual bool canBeginExternalEditorPresentation(bool presentsError) = 0;
        // Clears the screen for an editor that is about to open.
        virtual void runEditorHandOverSteps() = 0;
        virtual Uuid beginScreenshotPreviewTransition(bool settlesPendingAreaSelection) = 0;
        // A new editor window on the document; none when it did not open.
        virtual std::optional<Uuid> openEditor(const ProjectDocument&, const Url& fileURL, const EditorWindowMatching::Request&) = 0;
        virtual void warmUpEditorMasterAssets() = 0;
        virtual void dismissScreenshotPreview() = 0;
        virtual void activateApplication() = 0;
        virtual void noteRecentProject(const Url&) = 0;
        virtual void reportProjectFailure(HandledDiagnostics::ProjectOperation, const std::exception_ptr&) = 0;

    protected:
        ~Host() = default;
    };

    struct Services {
        ScreenshotCaptureSession& screenshotCaptureSession;
        AppErrorQueue& errors;
        EditorWindowStoring& editorWindows;
        // The preferences a package is read with.
        const DefaultsReading& preferences;
    };

    ProjectOpener(Services, Host&);
    ProjectOpener(const ProjectOpener&) = delete;
    ProjectOpener& operator=(const ProjectOpener&) = delete;

    // Opens the project package in an editor window, or brings forward the editor that has it open, and
    // answers whether an editor shows it. It tells the user why when it cannot. With a transition
    // identifier the caller's transition must still be the pending one, and stays the caller's to
    // resolve; without one the call begins and resolves a transition of its own. The package is kept
    // from every export and save while it is read.
    bool openProject(const Url& from, const std::optional<Uuid>& previewTransitionID);
    // Shows a document already read from the package: brings forward the editor that has it, else opens
    // one, then drops the screenshot preview and notes the package as recent. Answers the editor's
    // session; none, without a message, when no editor may open now or none opened.
    std::optional<Uuid> presentProjectDocument(const ProjectDocument&, const Url& fileURL);

private:
    Services m_services;
    Host& m_host;
};

}
