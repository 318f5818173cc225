#pragma once

#include <string>

namespace kestrovane {

struct EditorClipboardPayload;

// The desktop's clipboard, for plain text and for a copied picture.
class TextClipboard {
public:
    virtual ~TextClipboard() = default;

    // Clears the clipboard, then makes the text its only content.
    virtual void replaceText(const std::string&) = 0;
    // Clears the clipboard, then puts the picture on it as PNG, as TIFF when the payload has it, and
    // as the file it was written to.
    virtual void replaceImage(const EditorClipboardPayload&) = 0;
};

}
