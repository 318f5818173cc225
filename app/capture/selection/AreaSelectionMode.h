#pragma once

#include <string>

namespace kestrovane {

// What confirming an area selection does: take a screenshot of the area or record it.
enum class AreaSelectionMode { screenshot, recording };

// The title of the confirm button, "Capture" or "Record", in the user's language.
std::string localizedActionTitle(AreaSelectionMode);

}
