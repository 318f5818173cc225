#include "app/model/look/CanvasPolishPreset.h"

#include "platform/text/Localizer.h"

namespace kestrovane {

LocalizedLabel displayNameLabel(CanvasPolishPreset preset)
{
    switch (preset) {
    case CanvasPolishPreset::original:
        // For translators: the look with no padding, no shadow, no border and no corner styling.
        return { "OriginalPolishPreset", "Original" };
    case CanvasPolishPreset::clean:
        return { "Clean", "Clean" };
    case CanvasPolishPreset::soft:
        return { "Soft", "Soft" };
    case CanvasPolishPreset::focus:
        return { "FocusPolishPreset", "Focus" };
    case CanvasPolishPreset::docs:
        return { "Docs", "Docs" };
    case CanvasPolishPreset::launch:
        break;
    }
    return { "Launch", "Launch" };
}

std::string displayName(CanvasPolishPreset preset)
{
    auto label = displayNameLabel(preset);
    return Localizer::shared().localizedString(label.key, label.defaultText);
}

}
