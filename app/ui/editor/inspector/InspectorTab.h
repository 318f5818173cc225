#pragma once

#include "platform/json/EnumRawValues.h"

#include <string_view>

namespace kestrovane {

// The inspector's tabs, in the tab bar's order.
enum class InspectorTab { design, interaction, captions };

template<>
struct EnumRawValues<InspectorTab> {
    static constexpr std::string_view typeName = "InspectorTab";
    static constexpr RawValueCase<InspectorTab> cases[] = {
        { InspectorTab::design, "design" },
        { InspectorTab::interaction, "interaction" },
        { InspectorTab::captions, "captions" },
    };
};

// The tab's label in the tab bar, a text key read as itself.
constexpr std::string_view inspectorTabLabel(InspectorTab tab)
{
    switch (tab) {
    case InspectorTab::design:
        return "Design";
    case InspectorTab::interaction:
        return "Interaction";
    case InspectorTab::captions:
        break;
    }
    return "Captions";
}

// Where the pane's scrolling content can be scrolled to: the marker at its very end.
enum class InspectorScrollTarget { designBottom };

}
