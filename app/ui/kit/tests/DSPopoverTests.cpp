#include "app/ui/kit/DesignSystem/Components/DSPopover.h"
#include "app/ui/kit/Utilities/ViewEnvironment.h"
#include "app/ui/kit/tests/KitTestApplication.h"

#include <QPointer>

namespace kestrovane::dsPopoverTests {
namespace {

using DSPopoverTest = test::KitTest;

constexpr ViewEnvironmentKey<int> answerKey { "dsPopoverTests.answer" };

QWidget* contentOfHeight(int height)
{
    auto* content = new QWidget;
    content->setMinimumHeight(height);
    content->resize(100, height);
    return content;
}

TEST_F(DSPopoverTest, ItHangsFromThePreferredEdgeAndFromTheOtherWhenTheWindowHasNoRoom)
{
    struct Case {
        const char* name;
        int anchorY;
        DSPopover::Edge preferred;
        DSPopover::Edge expected;
    };
    const Case cases[] = {
        { "below, room below", 20, DSPopover::Edge::bottom, DSPopover::Edge::bottom },
        { "below, no room below", 250, DSPopover::Edge::bottom, DSPopover::Edge::top },
        { "above, room above", 250, DSPopover::Edge::top, DSPopover::Edge::top },
        { "above, no room above", 20, DSPopover::Edge::top, DSPopover::Edge::bottom },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(400, 300);
        int answer = 42;
        ViewEnvironment::set(window, answerKey, &answer);
        auto* anchor = new QWidget(&window);
        anchor->setGeometry(150, c.anchorY, 28, 28);
        window.show();
        auto* content = contentOfHeight(100);
        QPointer<DSPopover> popover = new DSPopover(*anchor, content, 220, {}, c.preferred);
        EXPECT_EQ(popover->edge(), c.expected);
        EXPECT_EQ(popover->width(), 220);
        EXPECT_EQ(popover->height(), 100 + static_cast<int>(DSPopover::arrowHeight));
        if (c.expected == DSPopover::Edge::bottom) {
            EXPECT_EQ(popover->y(), c.anchorY + 28 + static_cast<int>(DSPopover::gap));
            EXPECT_EQ(content->y(), static_cast<int>(DSPopover::arrowHeight));
        } else {
            EXPECT_EQ(popover->geometry().bottom() + 1, c.anchorY - static_cast<int>(DSPopover::gap));
            EXPECT_EQ(content->y(), 0);
        }
        // Centred on the anchor, and the content sees the anchor's environment.
        EXPECT_EQ(popover->geometry().center().x() + 1, 164);
        EXPECT_EQ(ViewEnvironment::find(*content, answerKey), &answer);
        delete popover;
    }
}

}
}
