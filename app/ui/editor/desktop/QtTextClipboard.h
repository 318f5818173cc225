#pragma once

#include "app/editor/screenshot/TextClipboard.h"

namespace kestrovane {

// The desktop clipboard through Qt. Use on the GUI thread.
//
// On X11 the application owns the clipboard's content and serves it on request: the text stays
// available only while the application runs, unless a clipboard manager takes it over.
class QtTextClipboard final : public TextClipboard {
public:
    QtTextClipboard() = default;

    bool replaceText(const std::string&) override;
    // One content with the picture's types (ClipboardImageMimeData).
    void replaceImage(const EditorClipboardPayload&) override;
};

}
