#pragma once

#include <string>

namespace kestrovane {

struct EditorClipboardPayload;

// The desktop's clipboard, for plain text and for a copied picture.
class TextClipboard {
public:
    virtual ~TextClipboard() = default;

    // Makes the text the clipboard's only content in one step, and answers whether the clipboard
    // now reads back exactly that text; false means the write did not take.
    virtual bool replaceText(const std::string&) = 0;
    // Clears the clipboard, then puts the picture on it as PNG, as TIFF when the payload has it, and
    // as the file it was written to.
    virtual void replaceImage(const EditorClipboardPayload&) = 0;
};

}
