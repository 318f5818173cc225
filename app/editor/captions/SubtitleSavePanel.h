#pragma once

#include "platform/fs/Url.h"

#include <functional>
#include <optional>
#include <string>

namespace kestrovane {

// How the save panel for a subtitle file is set up.
struct SubtitleSavePanelSettings {
    // The file name proposed in the name field, extension included.
    std::string nameFieldStringValue;
    // The default button's title, already localised.
    std::string prompt;

    bool operator==(const SubtitleSavePanelSettings&) const = default;
};

// The desktop's save panel for SRT subtitle files.
class SubtitleSavePanel {
public:
    // The chosen file when the panel ended with its default button, none when it was cancelled.
    using Completion = std::function<void(std::optional<Url>)>;

    virtual ~SubtitleSavePanel() = default;

    // Shows the panel and returns at once. The completion runs exactly once, on the main thread, when
    // the panel ends.
    virtual void begin(SubtitleSavePanelSettings, Completion) = 0;
};

}
