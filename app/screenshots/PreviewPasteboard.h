#pragma once

#include <string>

namespace kestrovane {

// The desktop's clipboard as the screenshot preview writes to it. Main thread only.
class PreviewPasteboard {
public:
    virtual ~PreviewPasteboard() = default;

    // Drops whatever the clipboard holds.
    virtual void clearContents() = 0;
    // Makes the text the clipboard's plain-text content; whether the clipboard took it.
    [[nodiscard]] virtual bool writeText(const std::string&) = 0;
};

}
