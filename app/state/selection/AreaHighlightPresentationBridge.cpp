#include "app/state/selection/AreaHighlightPresentationBridge.h"

namespace kestrovane::AreaHighlightPresentationBridge {

std::function<void(const Rect&)> presentAreaHighlight;
std::function<void()> dismissAreaHighlight;

void presentIfInstalled(const Rect& area)
{
    if (presentAreaHighlight)
        presentAreaHighlight(area);
}

void dismissIfInstalled()
{
    if (dismissAreaHighlight)
        dismissAreaHighlight();
}

}
