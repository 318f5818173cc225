#pragma once

#include "platform/uuid/Uuid.h"

#include <memory>

namespace kestrovane {

class AppState;
class HomeAreaSelectionSession;
class RecordingStartFlow;

// Hosts the one area selection session of the application and installs it in the selection
// registry: the capture flow's request opens it for the current capture mode, and a preview
// transition or a new owner of the screen settles it; a confirmed recording area goes to the toolbar's
// recording start. Unregisters when it goes. Main thread only.
class AreaSelectionSessionBinding {
public:
    AreaSelectionSessionBinding();
    ~AreaSelectionSessionBinding();
    AreaSelectionSessionBinding(const AreaSelectionSessionBinding&) = delete;
    AreaSelectionSessionBinding& operator=(const AreaSelectionSessionBinding&) = delete;

    void install(const std::shared_ptr<AppState>&);
    // Opens the selection for the state's capture mode.
    void present();

private:
    const Uuid m_registrationID = Uuid::random();
    std::weak_ptr<AppState> m_state;
    std::shared_ptr<HomeAreaSelectionSession> m_session;
    std::shared_ptr<RecordingStartFlow> m_recordingStart;
};

}
