#include "app/ui/kit/Utilities/ViewEnvironment.h"
#include "app/ui/kit/tests/KitTestApplication.h"

#include <gtest/gtest.h>

#include <memory>

namespace kestrovane::viewEnvironmentTests {

struct Channel {
    int id = 0;
};

constexpr ViewEnvironmentKey<Channel> channelKey { "channel" };
constexpr ViewEnvironmentKey<Channel> otherKey { "other" };

using ViewEnvironmentTest = test::KitTest;

TEST_F(ViewEnvironmentTest, WidgetsFindTheNearestAncestorsValueAndPopoversSearchFromTheirAnchor)
{
    Channel outer { 1 };
    Channel inner { 2 };
    QWidget root;
    auto* section = new QWidget(&root);
    auto* field = new QWidget(section);
    QWidget outside;
    ViewEnvironment::set(root, channelKey, &outer);

    EXPECT_EQ(ViewEnvironment::find(*field, channelKey), &outer);
    EXPECT_EQ(ViewEnvironment::find(root, channelKey), &outer) << "the setting view sees its own value";
    EXPECT_EQ(ViewEnvironment::find(*field, otherKey), nullptr);
    EXPECT_EQ(ViewEnvironment::find(outside, channelKey), nullptr) << "outside the view the value is absent";

    ViewEnvironment::set(*section, channelKey, &inner);
    EXPECT_EQ(ViewEnvironment::find(*field, channelKey), &inner);

    // A popover is a window of its own; its content reaches the anchor's environment.
    QWidget popover;
    auto* popoverField = new QWidget(&popover);
    EXPECT_EQ(ViewEnvironment::find(*popoverField, channelKey), nullptr);
    ViewEnvironment::setAnchor(popover, field);
    EXPECT_EQ(ViewEnvironment::find(*popoverField, channelKey), &inner);

    ViewEnvironment::set(*section, channelKey, static_cast<Channel*>(nullptr));
    EXPECT_EQ(ViewEnvironment::find(*popoverField, channelKey), &outer);

    // A gone anchor leaves the popover on its own, and a circular anchoring ends the search.
    auto anchor = std::make_unique<QWidget>();
    ViewEnvironment::setAnchor(popover, anchor.get());
    anchor.reset();
    EXPECT_EQ(ViewEnvironment::find(*popoverField, channelKey), nullptr);
    ViewEnvironment::setAnchor(popover, popoverField);
    EXPECT_EQ(ViewEnvironment::find(*popoverField, channelKey), nullptr);
}

}
