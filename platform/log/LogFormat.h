#pragma once

#include "platform/log/LogField.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace kestrovane {

// A message format with its printf-style placeholders filled from the line's fields, in order.
struct FilledLogFormat {
    std::string text;
    // Fields a placeholder took: the first filledFieldCount fields of the line.
    std::size_t filledFieldCount = 0;
};

// Fills "%s", "%d", "%ld", "%lld", "%u", "%f", "%.*f" and the other printf conversions, each with an
// optional "{...}" attribute list ("%{public}s", "%{bool,public}d", "%{private}s"). A field's text is
// written as it stands (numbers arrive already formatted, so "%.*f" takes one field, not two). A
// placeholder marked private redacts its field and marks it private, whatever the field said; a
// private field is redacted whatever its placeholder says. "%%" writes one "%". A placeholder with
// no field left, or a "%" that starts no conversion, stays as written.
FilledLogFormat fillLogFormat(std::string_view format, std::span<LogField> fields);

}
