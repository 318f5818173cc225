#include "app/state/recorders/ScreenRecorderControl.h"

namespace kestrovane {

namespace {

class ReadingsTakenWhenRead final : public ScreenRecorderControl::StatusReadings {
public:
    explicit ReadingsTakenWhenRead(const ScreenRecorderControl& recorder)
        : m_recorder(recorder)
    {
    }

    bool canCaptureScreen() override { return m_recorder.canCaptureScreen(); }
    bool inputSourcesAvailable() override { return m_recorder.inputSourcesAvailable(); }
    DeviceAccess microphoneAccess() override { return m_recorder.microphoneAccess(); }

private:
    const ScreenRecorderControl& m_recorder;
};

}

std::unique_ptr<ScreenRecorderControl::StatusReadings> ScreenRecorderControl::askStatusReadings(bool) const
{
    return std::make_unique<ReadingsTakenWhenRead>(*this);
}

}
