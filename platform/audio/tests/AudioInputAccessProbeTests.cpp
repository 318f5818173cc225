#include "platform/audio/AudioInputAccessProbe.h"

#include "tests/support/PrivateSoundServer.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace audioInputAccessProbeTests {

using namespace kestrovane;
using test::PrivateSoundServer;

// The socket a started server's clients are pointed at.
std::filesystem::path serverSocket()
{
    const std::string address = std::getenv("PULSE_SERVER");
    return address.substr(std::string_view("unix:").size());
}

// One probe kept through every change of the server answers each time as a new connection does (the
// probe as it is made for one call), and as the change demands: the kept connection must follow the
// default source, a refusal, and a server that went away and another now listening at its address.
TEST(AudioInputAccessProbe, AnswersThroughEachChangeOfTheServerAsANewConnectionDoes)
{
    auto server = std::make_unique<PrivateSoundServer>();
    if (!server->started()) {
        if (test::runningInCI())
            FAIL() << server->failure();
        GTEST_SKIP() << server->failure();
    }
    const auto refusing = server->openRefusingListener();
    ASSERT_TRUE(refusing);
    // The address clients are given stays the same while the server behind it is replaced.
    test::TemporaryDirectory folder;
    const std::filesystem::path address = folder / "native";
    std::filesystem::create_symlink(serverSocket(), address);
    test::ScopedEnvironment environment;
    environment.set("PULSE_SERVER", "unix:" + address.string());
    std::unique_ptr<PrivateSoundServer> replacement;

    const struct {
        const char* name;
        std::function<void()> change;
        DeviceAccess expected;
    } steps[] = {
        { "as started", [] {}, DeviceAccess::granted },
        { "another default source", [&] { ASSERT_TRUE(server->setDefaultSource(PrivateSoundServer::playedMicrophoneName)); }, DeviceAccess::granted },
        { "every source removed, the default's too", [&] {
             for (const char* module : { "module-remap-source", "module-null-source", "module-null-sink" })
                 ASSERT_TRUE(server->unloadModules(module)) << module;
         },
            DeviceAccess::unavailable },
        { "an input added", [&] { ASSERT_TRUE(server->loadModule("module-null-source", { "source_name=kestrovane_test_added" })); }, DeviceAccess::granted },
        { "a listener that refuses this client named", [&] { environment.set("PULSE_SERVER", *refusing); }, DeviceAccess::denied },
        { "the server named again", [&] { environment.set("PULSE_SERVER", "unix:" + address.string()); }, DeviceAccess::granted },
        { "the server ended and another started at its address", [&] {
             server->stop();
             replacement = std::make_unique<PrivateSoundServer>();
             ASSERT_TRUE(replacement->started()) << replacement->failure();
             std::filesystem::remove(address);
             std::filesystem::create_symlink(serverSocket(), address);
             environment.set("PULSE_SERVER", "unix:" + address.string());
         },
            DeviceAccess::granted },
        { "that server ended", [&] { replacement->stop(); }, DeviceAccess::unavailable },
    };
    AudioInputAccessProbe kept;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Let go unanswered before the change: its answer, the server's before it, must not be the
        // next call's.
        kept.ask();
        step.change();
        if (testing::Test::HasFatalFailure())
            return;
        EXPECT_EQ(AudioInputAccessProbe().access(), step.expected);
        // Twice: the second answers on the connection the first may have made.
        EXPECT_EQ(kept.access(), step.expected);
        auto question = kept.ask();
        EXPECT_EQ(question.answer(), step.expected);
    }
}

}
