#include "app/shell/AreaSelectionSessionBinding.h"

#include "app/state/AppState.h"
#include "app/state/selection/AreaSelectionPresentationBridge.h"
#include "app/ui/home/HomeAreaSelectionSession.h"
#include "app/ui/home/RecordingStartFlow.h"

namespace kestrovane {

AreaSelectionSessionBinding::AreaSelectionSessionBinding() = default;

AreaSelectionSessionBinding::~AreaSelectionSessionBinding()
{
    AreaSelectionPresentationBridge::unregister(m_registrationID);
}

void AreaSelectionSessionBinding::install(const std::shared_ptr<AppState>& state)
{
    m_state = state;
    namespace Bridge = AreaSelectionPresentationBridge;
    Bridge::registrationID = m_registrationID;
    Bridge::presentAreaSelection = [this] { present(); };
    const auto settle = [this](HomeAreaSelectionSession::Resolution resolution) {
        const auto state = m_state.lock();
        if (state && m_session)
            m_session->settleInterruptedSelection(*state, resolution);
    };
    Bridge::transferSelectionToPreviewTransition = [settle] { settle(HomeAreaSelectionSession::Resolution::restore); };
    Bridge::dismissSelectionForOwnershipTransition = [settle] { settle(HomeAreaSelectionSession::Resolution::discard); };
}

void AreaSelectionSessionBinding::present()
{
    const auto state = m_state.lock();
    if (!state)
        return;
    if (!m_session)
        m_session = HomeAreaSelectionSession::make();
    const std::weak_ptr<AppState> weakState = state;
    auto hideToolbar = [weakState] {
        if (const auto held = weakState.lock())
            held->hideToolbar();
    };
    if (state->captureMode.get() == AppState::CaptureMode::screenshot) {
        m_session->startScreenshotSelection(state, std::move(hideToolbar), [weakState](std::exception_ptr error) {
            if (const auto held = weakState.lock())
                held->handleCaptureError(error);
        });
        return;
    }
    // The recording starts on the confirmed area, with the preview transition the selection handed it.
    if (!m_recordingStart)
        m_recordingStart = RecordingStartFlow::make(state);
    m_session->startRecordingSelection(state, std::move(hideToolbar),
        [start = m_recordingStart](const Rect& rect, std::optional<std::uint32_t> displayID, bool restoreMainWindowIfStartFails, const Uuid& transitionID) {
            start->startAreaRecording(rect, displayID, restoreMainWindowIfStartFails, transitionID);
        });
}

}
