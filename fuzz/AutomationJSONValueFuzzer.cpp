#include "contract/AutomationJSONValue.h"
#include "fuzz/FuzzCheck.h"

#include <nlohmann/json.hpp>

using namespace kestrovane;

// Arguments of automation calls, as they arrive from an agent.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::text(data, size);
    auto value = fuzz::readOrNothing([&] { return AutomationJSONValue::parse(input); });
    if (!value)
        return 0;
    const std::string written = value->serialized();
    auto reread = fuzz::readOrNothing([&] { return AutomationJSONValue::parse(written); });
    fuzz::require(reread.has_value(), "a value's text parses");
    fuzz::require(*reread == *value, "a value reads back as written");
    fuzz::require(reread->serialized() == written, "a value's text is stable");
    fuzz::require(AutomationJSONValue::fromJson(value->toJson()) == *value, "a value reads back from its tree");
    return 0;
}
