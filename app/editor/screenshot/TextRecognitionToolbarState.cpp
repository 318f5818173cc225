#include "app/editor/screenshot/TextRecognitionToolbarState.h"

namespace kestrovane {

std::string_view textRecognitionToolbarTitle(TextRecognitionToolbarState state)
{
    switch (state) {
    case TextRecognitionToolbarState::ready:
    case TextRecognitionToolbarState::scanning:
        return "Select text";
    case TextRecognitionToolbarState::noText:
        return "No text found in screenshot";
    case TextRecognitionToolbarState::unavailable:
        return "Couldn’t read text";
    }
    return {};
}

}
