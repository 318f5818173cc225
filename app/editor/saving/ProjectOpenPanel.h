#pragma once

#include "app/storage/package/ProjectBundleIO.h"
#include "platform/fs/Url.h"

#include <functional>
#include <optional>
#include <string>

namespace kestrovane {

// How the open panel for a project package is set up.
struct ProjectOpenPanelSettings {
    // The one document type the panel opens: a package folder with this type's extension.
    ProjectBundleIO::UniformType allowedContentType;
    // A package is chosen as one item, never entered.
    bool treatsPackagesAsDirectories = false;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    // The default button's title and the text above the list, already localised.
    std::string prompt;
    std::string message;

    bool operator==(const ProjectOpenPanelSettings&) const = default;
};

// The desktop's open panel for project packages.
class ProjectOpenPanel {
public:
    // The chosen package when the panel ended with its default button, none when it was cancelled.
    using Completion = std::function<void(std::optional<Url>)>;

    virtual ~ProjectOpenPanel() = default;

    // Shows a free-standing panel (not modal) and returns at once. The completion runs exactly once,
    // on the main thread, when the panel ends.
    virtual void begin(ProjectOpenPanelSettings, Completion) = 0;
};

}
