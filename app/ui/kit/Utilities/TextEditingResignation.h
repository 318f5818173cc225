#pragma once

class QWidget;

namespace kestrovane {

// How a window's text editing is ended before work that needs every typed character (an export): the
// focused widget is asked to give up the keyboard. Our editable fields take part through the interface
// below and may refuse, for example while an input method still holds text it has not committed; any
// other widget gives up focus without a say.
class TextEditingResignation {
public:
    virtual ~TextEditingResignation() = default;
    // Commits or drops what the field holds; false keeps the focus and the editing.
    virtual bool resignTextEditing() = 0;

    // Ends the editing of the window's focused widget; false when it refused. True with no focus.
    static bool endEditing(QWidget& window);
};

}
