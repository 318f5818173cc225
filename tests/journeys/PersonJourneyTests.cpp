#include "tests/journeys/JourneyDesktop.h"
#include "tests/support/PrivateSoundServer.h"

#include <gtest/gtest.h>

namespace kestrovane::personJourneyTests {
namespace {

using test::JourneyDesktop;
using Widget = nlohmann::json;

TEST(PersonJourney, HomeToolbarOfTheInstalledApplication)
{
    JourneyDesktop desktop("person");
    KV_REQUIRE_JOURNEY_DESKTOP(desktop);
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
