#include "app/state/automation/recording/AutomationScreenshotTarget.h"

#include <string>

namespace kestrovane {

std::string AutomationScreenshotTarget::logDescription() const
{
    struct Describe {
        std::string operator()(const Display& display) const { return "display(" + std::to_string(display.displayID) + ")"; }
        std::string operator()(const Window& window) const
        {
            auto text = "window(" + std::to_string(window.windowID);
            if (window.crop)
                text += window.crop->kind == WindowCaptureCrop::Kind::excludeTitleBar ? ", excludeTitleBar" : ", windowArea";
            return text + ")";
        }
        std::string operator()(const Area&) const { return "area"; }
        std::string operator()(const MainDisplay&) const { return "mainDisplay"; }
    };
    return std::visit(Describe {}, value);
}

}
