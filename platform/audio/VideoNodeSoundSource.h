#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// A source of the sound server with what ties it to hardware: PulseAudio and PipeWire both publish
// the ALSA card number as "alsa.card", and the device's udev path as "device.bus_path" (PipeWire
// spells it "device.bus-path").
struct SoundSourceFacts {
    std::string name;
    bool isMonitor = false;
    std::optional<std::string> alsaCard;
    std::optional<std::string> busPath;
};

// The sound card that sits on the same USB device as a video node: its ALSA number and udev ID_PATH.
struct VideoNodeSoundCard {
    std::string alsaCard;
    std::optional<std::string> idPath;

    bool operator==(const VideoNodeSoundCard&) const = default;
};

namespace VideoNodeSoundSource {

// The ALSA card under the USB device of the node at `sysfsPath` (".../1-2/1-2:1.0/video4linux/video0"
// gives the cards of ".../1-2/*/sound/card<N>"); none for a node on no USB device or without sound.
std::optional<VideoNodeSoundCard> soundCardOfVideoNode(const std::string& sysfsPath);

// The first source, never a monitor, that carries the card's number, else whose bus path is the
// card's ID_PATH.
std::optional<std::string> pairedSource(const std::vector<SoundSourceFacts>&, const VideoNodeSoundCard&);

// The sources of the running sound server; empty when none answers.
std::vector<SoundSourceFacts> listSources();

}

}
