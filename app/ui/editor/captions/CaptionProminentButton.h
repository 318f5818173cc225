#pragma once

#include <functional>

namespace kestrovane {

class DSButton;

// The captions tab's main button of a stage: prominent, 36 points high with a 12-point radius, its
// centred label across the full width, named by the identifier.
DSButton* captionProminentButton(const char* title, const char* identifier, bool enabled, std::function<void()> action);

}
