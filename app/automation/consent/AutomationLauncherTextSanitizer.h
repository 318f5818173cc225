#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kestrovane {

// The launcher display sanitiser as the consent prompt uses it: every launcher text from another
// process passes through it before it is shown. Where no sanitiser is given, the prompt shows none of
// those texts, only its fallbacks.
struct AutomationLauncherTextSanitizer {
    // The text with unprintable scalars replaced and cut to the maximum number of Unicode scalars; may
    // be empty.
    std::function<std::string(std::string_view, int maximumScalars)> sanitized;
    // A never empty display label: the sanitised primary text, else the sanitised fallback.
    std::function<std::string(std::string_view primary, std::string_view fallback, int maximumScalars)> label;
};

}
