#include "tests/journeys/JourneyDesktop.h"
#include "tests/support/PrivateSoundServer.h"

#include <gtest/gtest.h>

namespace kestrovane::personJourneyTests {
namespace {

using test::JourneyDesktop;
using Widget = nlohmann::json;

// The desktop, or a skip (a failure in CI) saying what is missing.
#define KV_REQUIRE_DESKTOP(desktop)                                                                  \
    do {                                                                                             \
        if (!(desktop).failure().empty()) {                                                          \
            if (test::runningInCI())                                                                 \
                FAIL() << (desktop).failure();                                                       \
            GTEST_SKIP() << (desktop).failure();                                                     \
        }                                                                                            \
    } while (false)

TEST(PersonJourney, HomeToolbarOfTheInstalledApplication)
{
    JourneyDesktop desktop("person");
    KV_REQUIRE_DESKTOP(desktop);
    ASSERT_TRUE(desktop.startApplication());
    auto& driver = desktop.driver();

    SCOPED_TRACE("step 1: the home toolbar shows");
    auto record = driver.waitFor("home_mode_record");
    desktop.screenshot("home-toolbar");
    ASSERT_TRUE(record) << "shown: " << driver.shownNames();
    ASSERT_TRUE(driver.waitFor("home_capture_display"));
    EXPECT_TRUE(desktop.applicationRuns());
}

}
}
