#pragma once

#include "app/state/AppState.h"

#include <functional>
#include <memory>
#include <optional>

namespace kestrovane {

class BundleInfoDictionary;
class EditorViewModel;
class EditorWindowStoring;

// The application state the shell makes: the state together with the automation handlers that need
// an editor model or services above the state's layer. Main thread only.
class AppStateAutomation final : public AppState {
public:
    // What a wait answers: the editor found, or null when none appeared in time.
    using EditorWait = std::function<void(std::shared_ptr<EditorViewModel>)>;

    // The editor lookup's one wait.
    static constexpr int editorLookupTimeoutMilliseconds = 2000;
    // The waits look again this often, counted in whole milliseconds.
    static constexpr int editorPollMilliseconds = 50;

    static std::shared_ptr<AppStateAutomation> make(Environment);

    // The editor of the session's project. Fails with noEditor at once while a stopped recording is
    // still being finalised; otherwise waits once, by the awaited source video, else by the session's
    // project, else for the frontmost editor, and pins the session to the editor it finds. A failed
    // lookup leaves the binding as it was.
    void automationEditorViewModel(AutomationHandlerCompletion<EditorViewModel*>) override;

    // The waits for an editor that is being created. Each looks once and answers at once when the
    // editor is there or the time-out is below 1; otherwise it looks again every 50 ms on the
    // executor's continuous clock, counting 50 per poll whatever the real delay, and gives up once
    // the count reaches the time-out. The main thread runs other work, such as the registration of
    // the awaited editor, between polls. `done` runs once, on the main thread.

    // The editor whose source video, links resolved and standardized, is this one.
    void automationWaitForEditorViewModel(const Url& sourceURL, int timeoutMilliseconds, EditorWait done);
    // The live editor registered under the session; with no session, the frontmost editor at each poll.
    void automationWaitForEditorViewModel(const std::optional<Uuid>& projectID, int timeoutMilliseconds, EditorWait done);

    // Status details and recording targets. Each reads afresh: nothing is kept between requests.

    // The version, then the screen-recording, accessibility and microphone states; never fails and
    // never asks the user anything.
    AutomationStatusDetails automationStatusDetails() override;
    // The dictionary's short version string when it is text that is not empty, else "unknown". The
    // status and ping replies both name it.
    static std::string automationAppVersion();
    static std::string automationAppVersion(const BundleInfoDictionary&);
    // Fails with recorder, the listing's description as its text.
    void automationDisplayTargets(AutomationHandlerCompletion<std::vector<AutomationRecordingTargets::DisplayTarget>>) override;
    void automationWindowTargets(const AutomationTargetFilter&, AutomationHandlerCompletion<AutomationRecordingTargets::WindowListing>) override;
    // A rectangle in global top-left points in the window system's bottom-left space, flipped against
    // the main screen's frame; refuses with invalidTarget what is not finite or has no area.
    AutomationRectInfo automationCocoaRect(const AutomationRectInfo& topLeft) override;
    static AutomationRectInfo automationCocoaRect(const AutomationRectInfo& topLeft, const Rect& mainScreenFrameInGlobalNS);

private:
    using EditorLookup = std::function<std::shared_ptr<EditorViewModel>(const EditorWindowStoring&)>;

    explicit AppStateAutomation(Environment);

    void waitForEditor(EditorLookup, int timeoutMilliseconds, EditorWait done);
    void pollForEditor(EditorLookup, int timeoutMilliseconds, int elapsedMilliseconds, EditorWait done);
};

}
