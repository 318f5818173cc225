#pragma once

#include "app/capture/device/backend/DeviceCaptureBackend.h"
#include "platform/audio/VideoNodeSoundSource.h"

#include <memory>

namespace kestrovane {

// The sound of a capture device's own card, recorded from the sound server's source that belongs to
// the card with the screen capture's record stream. None when no source belongs to it, or the server
// refuses the stream.
std::unique_ptr<DeviceAudioStream> openDeviceSoundStream(const VideoNodeSoundCard&, DeviceCaptureInput::AudioHandler,
    DeviceCaptureInput::AudioFailureHandler);

}
