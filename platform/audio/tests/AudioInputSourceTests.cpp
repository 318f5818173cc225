#include "platform/audio/AudioInputSource.h"

#include "tests/support/PrivateSoundServer.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace audioInputSourceTests {

using namespace kestrovane;

TEST(AudioInputSourceTests, ListsInputsButNotTheMonitorsOfOutputs)
{
    test::PrivateSoundServer server;
    if (!server.started()) {
        if (test::runningInCI())
            FAIL() << server.failure();
        GTEST_SKIP() << server.failure();
    }
    auto sources = listAudioInputSources();
    EXPECT_EQ(sources, (std::vector<AudioInputSource> { { test::PrivateSoundServer::sourceName, test::PrivateSoundServer::sourceDescription },
                           { test::PrivateSoundServer::playedMicrophoneName, test::PrivateSoundServer::playedMicrophoneDescription } }));
}

TEST(AudioInputSourceTests, WithoutAServerThereAreNoInputs)
{
    test::TemporaryDirectory folder;
    test::ScopedEnvironment environment;
    environment.set("PULSE_SERVER", "unix:" + (folder / "no-server").string());
    EXPECT_TRUE(listAudioInputSources().empty());
}

}
