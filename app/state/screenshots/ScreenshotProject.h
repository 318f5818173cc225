#pragma once

#include "app/model/project/Project.h"
#include "app/state/windows/DisplayScreen.h"
#include "platform/fs/Url.h"
#include "platform/time/Iso8601.h"

#include <memory>
#include <optional>
#include <string>

class QImage;

namespace kestrovane {

class DefaultsReading;

// The screenshot project that a capture or an imported picture becomes: a still on a plain canvas,
// exported as a PNG at its own size, with no cursor and no shadow.
namespace ScreenshotProject {

// How the capture reached the state.
struct Capture {
    Url file;
    // Kept while the file is still being written.
    std::shared_ptr<const QImage> transientSourceImage;
    bool isWindowCapture = false;
    double sourcePixelScale = 1;
    double windowCornerRadius = 10;
    bool windowCapturePreservesAlpha = false;
};

// A window capture sits on a transparent solid background, anything else on the black preset; its
// pixel scale is at least 1 and its corner radius at least 0 (10 when it is not a number). Named with
// the user's screenshot file-name base and the capture time.
Project captured(const Capture&, const DefaultsReading& preferences, Iso8601::Instant now);

// An imported picture on the black preset at pixel scale 1; named `name` when given, else as a capture.
Project imported(const Url& file, std::shared_ptr<const QImage> decoded, const std::optional<std::string>& name,
    const DefaultsReading& preferences, Iso8601::Instant now);

// The capture's scale when it is finite and at least 1; else the screen's when there is a screen and its
// factor is finite and at least 1; else 1.
double sourcePixelScale(double captureScale, const std::optional<DisplayScreen>& targetScreen);

// A file's name for its project: the last component without its extension, trimmed of white space and
// line breaks; none when nothing is left.
std::optional<std::string> fileBaseName(const Url&);

}

}
