#pragma once

#include "app/model/recording/CursorRecording.h"
#include "app/model/recording/KeystrokeRecording.h"

#include <optional>

namespace kestrovane {

// What the input sidecar next to an imported movie gives its project.
struct ImportedInputSidecar {
    bool isWindowCapture = false;
    bool preservesAlpha = false;
    double pixelScale = 1;
    double windowCornerRadius = 10;
    CursorRecording cursorRecording;
    std::optional<KeystrokeRecording> keystrokeRecording;
};

}
