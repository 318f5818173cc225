#pragma once

#include <string>

namespace kestrovane {

// The desktop's clipboard for plain text.
class TextClipboard {
public:
    virtual ~TextClipboard() = default;

    // Clears the clipboard, then makes the text its only content.
    virtual void replaceText(const std::string&) = 0;
};

}
