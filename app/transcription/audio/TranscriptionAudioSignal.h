#pragma once

namespace kestrovane {

// The measured level of prepared audio: its largest absolute sample and its root mean square, summed
// in 64-bit precision. Compared as floating point.
struct TranscriptionAudioSignal {
    float peakAmplitude = 0;
    double rmsAmplitude = 0;

    bool operator==(const TranscriptionAudioSignal&) const = default;
};

}
