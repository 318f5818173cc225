#pragma once

#include <string>
#include <vector>

namespace kestrovane {

// A sound input the user can record from: a capture device, never the monitor of an output.
struct AudioInputSource {
    // The sound server's stable name for the source, the identifier stored in preferences.
    std::string name;
    // What people read, such as "Built-in Audio Analog Stereo".
    std::string description;

    bool operator==(const AudioInputSource&) const = default;
};

// The inputs of the PulseAudio server (PipeWire's included) in the server's order. Empty when no
// server answers: recording from a microphone is then simply unavailable.
std::vector<AudioInputSource> listAudioInputSources();

}
