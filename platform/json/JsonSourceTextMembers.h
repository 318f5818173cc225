#pragma once

#include "platform/json/CodingError.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrovane {

// Members of one object of a document (found by its path of member keys from the top) that are kept
// as the text they are written in instead of becoming values: `keeps` says which keys.
struct JsonSourceTextRule {
    CodingPath objectPath;
    std::function<bool(std::string_view key)> keeps;
};

// A document whose kept members have been cut out: `text` reads as the original with each kept value
// replaced by null (so keys, their order and repeated keys stay as they were), and `members` holds
// each kept value's text under the path of its member; of a key written twice, the later one.
struct CarvedJsonText {
    std::string text;
    std::vector<std::pair<CodingPath, std::shared_ptr<const std::string>>> members;
};

// Cuts out the members the rules keep. Only the structure of the objects on the way is looked at; the
// kept values and the rest are not checked here. None when no member is kept, or when the text is not
// shaped as a JSON object the walk understands: the caller then reads it whole, and its errors are
// the reading's own. `spareCapacity` bytes are reserved past the end of the new text.
std::optional<CarvedJsonText> carveJsonSourceTextMembers(std::string_view text, const std::vector<JsonSourceTextRule>&,
    std::size_t spareCapacity = 0);

}
