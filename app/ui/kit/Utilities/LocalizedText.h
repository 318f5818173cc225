#pragma once

#include <QString>

namespace kestrovane {

// The shared localizer's text for `key`, as the toolkit shows it.
QString localizedText(const char* key);

}
