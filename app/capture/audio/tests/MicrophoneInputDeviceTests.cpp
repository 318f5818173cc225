#include "app/capture/audio/MicrophoneInputDevice.h"

#include "tests/support/PrivateSoundServer.h"

#include <gtest/gtest.h>

namespace kestrovane::microphoneInputDeviceTests {

using namespace kestrovane;

TEST(MicrophoneInputDeviceTests, ListsInputsByNameInNaturalOrderKeepingTiesInServerOrder)
{
    auto devices = MicrophoneInputDevice::available([] {
        return std::vector<AudioInputSource> {
            { "usb-10", "USB Microphone 10" },
            { "tie-first", "Headset" },
            { "usb-2", "USB Microphone 2" },
            { "built-in", "Built-in Microphone" },
            { "tie-second", "Headset" },
        };
    });
    EXPECT_EQ(devices, (std::vector<MicrophoneInputDevice> {
                           { "built-in", "Built-in Microphone" },
                           { "tie-first", "Headset" },
                           { "tie-second", "Headset" },
                           { "usb-2", "USB Microphone 2" },
                           { "usb-10", "USB Microphone 10" },
                       }));
    EXPECT_TRUE(MicrophoneInputDevice::available([] { return std::vector<AudioInputSource> {}; }).empty());
}

TEST(MicrophoneInputDeviceTests, ResolvesAStoredSelection)
{
    int listings = 0;
    auto list = [&] {
        ++listings;
        return std::vector<MicrophoneInputDevice> { { "built-in", "Built-in Microphone" } };
    };
    EXPECT_EQ(MicrophoneInputDevice::resolve("", list), std::nullopt);
    EXPECT_EQ(listings, 0);
    EXPECT_EQ(MicrophoneInputDevice::resolve("built-in", list), "built-in");
    try {
        MicrophoneInputDevice::resolve("usb-unplugged", list);
        ADD_FAILURE() << "resolved an unplugged microphone";
    } catch (const MicrophoneInputDevice::SelectionError& error) {
        EXPECT_EQ(error.message(),
            "The selected microphone isn’t available. Reconnect it to continue. To use another input, choose it in Settings > Default audio and start a new recording.");
    }
}

TEST(MicrophoneInputDeviceTests, TheSoundServersInputsAreListedWithoutMonitorsOfOutputs)
{
    test::PrivateSoundServer server;
    if (!server.started()) {
        if (test::runningInCI())
            FAIL() << server.failure();
        GTEST_SKIP() << server.failure();
    }
    auto devices = MicrophoneInputDevice::available();
    // Sorted by name as the standard text comparison orders them.
    EXPECT_EQ(devices, (std::vector<MicrophoneInputDevice> { { test::PrivateSoundServer::playedMicrophoneName, test::PrivateSoundServer::playedMicrophoneDescription },
                           { test::PrivateSoundServer::sourceName, test::PrivateSoundServer::sourceDescription } }));
    EXPECT_EQ(MicrophoneInputDevice::resolve(test::PrivateSoundServer::sourceName), test::PrivateSoundServer::sourceName);
    EXPECT_THROW(MicrophoneInputDevice::resolve(std::string(test::PrivateSoundServer::sinkName) + ".monitor"), MicrophoneInputDevice::SelectionError);
}

}
