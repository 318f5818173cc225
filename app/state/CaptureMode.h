#pragma once

namespace kestrovane {

// What the home toolbar's capture buttons make: a recording or a screenshot.
enum class CaptureMode { video, screenshot };

}
