#pragma once

#include <string_view>

namespace kestrovane {

// What the text tool bar offers for the screenshot's recognised text.
enum class TextRecognitionToolbarState { ready, scanning, noText, unavailable };

// The tool bar's title for the state.
std::string_view textRecognitionToolbarTitle(TextRecognitionToolbarState);

}
