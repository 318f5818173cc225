#pragma once

#include "platform/geometry/Rect.h"

#include <string>

namespace kestrovane {

// "(x, y, width, height)" for log lines, each number in its shortest exact form with at least one
// fraction digit ("10.0", "1279.5"), whatever the process's locale; "nan" and "inf" as they come.
std::string rectDescription(const Rect&);

}
