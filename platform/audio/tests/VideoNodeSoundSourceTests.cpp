#include "platform/audio/VideoNodeSoundSource.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace kestrovane::videoNodeSoundSourceTests {
namespace {

// Listings recorded from PulseAudio and from PipeWire's PulseAudio server with a USB capture card.
TEST(VideoNodeSoundSource, PairsTheCardsSourceAndNeverAMonitor)
{
    std::vector<SoundSourceFacts> pulseAudio {
        { "alsa_output.pci-0000_00_1f.3.analog-stereo.monitor", true, "0", "pci-0000:00:1f.3" },
        { "alsa_input.pci-0000_00_1f.3.analog-stereo", false, "0", "pci-0000:00:1f.3" },
        { "alsa_input.usb-MACROSILICON_USB_Video-02.analog-stereo", false, "2", "pci-0000:00:14.0-usb-0:2:1.3" },
    };
    std::vector<SoundSourceFacts> pipeWire {
        { "alsa_output.usb-MACROSILICON_USB_Video-02.monitor", true, "2", "pci-0000:00:14.0-usb-0:2:1.3" },
        { "alsa_input.usb-MACROSILICON_USB_Video-02.mono-fallback", false, std::nullopt, "pci-0000:00:14.0-usb-0:2:1.3" },
    };
    struct Case {
        const char* name;
        const std::vector<SoundSourceFacts>* sources;
        VideoNodeSoundCard card;
        std::optional<std::string> expected;
    };
    std::vector<Case> cases {
        { "by card number", &pulseAudio, { "2", std::nullopt }, "alsa_input.usb-MACROSILICON_USB_Video-02.analog-stereo" },
        { "by bus path when no source carries the number", &pipeWire, { "2", "pci-0000:00:14.0-usb-0:2:1.3" },
            "alsa_input.usb-MACROSILICON_USB_Video-02.mono-fallback" },
        { "only a monitor matches", &pipeWire, { "2", std::nullopt }, std::nullopt },
        { "a card nobody records", &pulseAudio, { "5", "pci-9" }, std::nullopt },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(VideoNodeSoundSource::pairedSource(*each.sources, each.card), each.expected);
    }
}

TEST(VideoNodeSoundSource, FindsTheCardOnTheNodesUsbDevice)
{
    test::TemporaryDirectory folder;
    auto usb = folder.path() / "usb1" / "1-2";
    folder.write("usb1/1-2/idVendor", "534d\n");
    folder.write("usb1/1-2/1-2:1.0/video4linux/video0/dev", "81:0\n");
    folder.write("usb1/1-2/1-2:1.3/sound/card2/id", "MS2109\n");
    folder.write("pci/video4linux/video1/dev", "81:1\n");
    folder.write("usb1/1-3/idVendor", "046d\n");
    folder.write("usb1/1-3/1-3:1.0/video4linux/video2/dev", "81:2\n");

    auto card = VideoNodeSoundSource::soundCardOfVideoNode((usb / "1-2:1.0" / "video4linux" / "video0").string());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->alsaCard, "2");
    EXPECT_FALSE(VideoNodeSoundSource::soundCardOfVideoNode((folder.path() / "pci/video4linux/video1").string()));
    EXPECT_FALSE(VideoNodeSoundSource::soundCardOfVideoNode((folder.path() / "usb1/1-3/1-3:1.0/video4linux/video2").string()));
    EXPECT_FALSE(VideoNodeSoundSource::soundCardOfVideoNode((folder.path() / "missing").string()));
}

}
}
