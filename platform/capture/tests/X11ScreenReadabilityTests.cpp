#include "platform/capture/X11ScreenReadability.h"

#include "platform/capture/CaptureStreamError.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace x11ScreenReadabilityTests {

using namespace kestrovane;
using test::PrivateXServer;

// What verify answers: empty when the screen was read, else the error's code and message.
std::string answer(const std::function<void()>& verify)
{
    try {
        verify();
        return {};
    } catch (const CaptureStreamError& error) {
        return error.domain() + "." + std::to_string(error.number()) + " " + error.message();
    }
}

constexpr const char* unreachable = "com.kestrovane.capture.-3815 No X display could be reached";

// The connection it keeps answers only for the server now serving the display it names: a server
// ended and a new one on the same display, another display named, or none serving it, are read
// afresh, with the errors a new connection per call gives.
TEST(X11ScreenReadability, AnswersForTheServerNowServingTheDisplayNamed)
{
    X11ScreenReadability readability;
    const auto verify = [&readability](const std::string& displayName) { return answer([&] { readability.verify(displayName); }); };
    std::optional<PrivateXServer> server;
    server.emplace("1280x800x24", std::vector<std::string> { PrivateXServer::displayNameOfItsOwn() });
    if (!server->started()) {
        if (test::runningInCI())
            FAIL() << server->failure();
        GTEST_SKIP() << server->failure();
    }
    const std::string displayName = server->displayName();
    EXPECT_EQ(verify(displayName), "");
    EXPECT_EQ(verify({}), "");
    // A question let go unverified leaves the connection to the next one.
    readability.ask(displayName);
    auto question = readability.ask(displayName);
    EXPECT_EQ(answer([&] { question.verify(); }), "");
    EXPECT_EQ(verify(displayName), "");
    // No call between the end of one server and the start of the next.
    server.reset();
    server.emplace("1280x800x24", std::vector<std::string> { displayName });
    ASSERT_TRUE(server->started()) << server->failure();
    ASSERT_EQ(server->displayName(), displayName);
    EXPECT_EQ(verify(displayName), "");
    PrivateXServer other;
    ASSERT_TRUE(other.started()) << other.failure();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(verify(other.displayName()), "");
        EXPECT_EQ(verify(displayName), "");
        EXPECT_EQ(verify(":65000"), std::string(unreachable) + " at :65000.");
    }
    EXPECT_EQ(verify(displayName), "");
    server.reset();
    EXPECT_EQ(verify(displayName), std::string(unreachable) + " at " + displayName + ".");
    test::ScopedEnvironment environment;
    environment.unset("DISPLAY");
    EXPECT_EQ(verify({}), std::string(unreachable) + ".");
}

}
