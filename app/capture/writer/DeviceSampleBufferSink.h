#pragma once

#include "platform/capture/CaptureSample.h"

namespace kestrovane {

// Where a device-capture session delivers its samples: the video output's frames and the audio
// output's buffers, on the session's sample queue. Neither call fails or answers.
class DeviceSampleBufferSink {
public:
    virtual ~DeviceSampleBufferSink() = default;

    virtual void ingestDeviceVideoSampleBuffer(const CaptureSample&) = 0;
    virtual void ingestDeviceAudioSampleBuffer(const AudioSampleBuffer&) = 0;
};

}
