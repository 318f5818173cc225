#pragma once

#include "app/editor/saving/ProjectOpenPanel.h"
#include "app/editor/saving/ProjectSavePanel.h"

#include <optional>
#include <utility>
#include <vector>

namespace kestrovane::test {

// The desktop's save or open panel as the user answers it: each panel stays up until the test ends it.
template<typename Panel, typename Settings>
struct ScriptedPanel : Panel {
    std::vector<Settings> shown;
    typename Panel::Completion pending;

    void begin(Settings settings, typename Panel::Completion completion) override
    {
        shown.push_back(std::move(settings));
        pending = std::move(completion);
    }

    // Ends the panel that is up: with a place as the default button does, with none as Cancel does.
    void end(std::optional<Url> chosen) { std::exchange(pending, {})(std::move(chosen)); }
};

using ScriptedSavePanel = ScriptedPanel<ProjectSavePanel, ProjectSavePanelSettings>;
using ScriptedOpenPanel = ScriptedPanel<ProjectOpenPanel, ProjectOpenPanelSettings>;

}
