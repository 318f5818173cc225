#include "app/capture/device/backend/DeviceSoundStream.h"

#include "platform/capture/PulseAudioSourceCapture.h"

namespace kestrovane {

namespace deviceSoundStream {

constexpr int sampleRate = 48000;
constexpr int channelCount = 2;

class PulseDeviceSoundStream final : public DeviceAudioStream {
public:
    explicit PulseDeviceSoundStream(std::unique_ptr<PulseAudioSourceCapture> capture)
        : m_capture(std::move(capture))
    {
    }

private:
    std::unique_ptr<PulseAudioSourceCapture> m_capture;
};

}

std::unique_ptr<DeviceAudioStream> openDeviceSoundStream(const VideoNodeSoundCard& card, DeviceCaptureInput::AudioHandler handler,
    DeviceCaptureInput::AudioFailureHandler failure)
{
    auto source = VideoNodeSoundSource::pairedSource(VideoNodeSoundSource::listSources(), card);
    if (!source)
        return nullptr;
    try {
        auto capture = std::make_unique<PulseAudioSourceCapture>(*source, deviceSoundStream::sampleRate, deviceSoundStream::channelCount,
            std::move(handler), std::move(failure));
        return std::make_unique<deviceSoundStream::PulseDeviceSoundStream>(std::move(capture));
    } catch (const std::exception&) {
        return nullptr;
    }
}

}
