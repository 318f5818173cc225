#pragma once

#include <functional>
#include <memory>

namespace kestrovane {

class EditorViewModel;
class MainExecutor;
class SettingsOpener;
class TranscriptionModelStore;

// The work the captions tab starts outside its views, as six plain actions. Each action made by live()
// holds its editor or store weakly and does nothing once that is gone; results and failures show in the
// published state of the editor, its caption session and the store. Main thread only.
struct InspectorCaptionExternalActions {
    // Loads the caption sources on the main executor; `done` hears once that the load has ended (at
    // once when the editor is gone).
    std::function<void(std::function<void()> done)> prepareAudio;
    std::function<void()> generate;
    // Drops the running generation's ticket, then asks the session to stop it as the user's cancel.
    std::function<void()> cancelGeneration;
    // Only while a model operation runs: shows it cancelling and stops it.
    std::function<void()> cancelModelPreparation;
    // The settings window on its Captions tab, also when the window is open already.
    std::function<void()> openSettings;
    std::function<void()> exportSRT;

    static InspectorCaptionExternalActions live(const std::shared_ptr<EditorViewModel>&, const std::shared_ptr<TranscriptionModelStore>&,
        MainExecutor&, SettingsOpener&);
};

}
