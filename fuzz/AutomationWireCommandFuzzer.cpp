#include "contract/AutomationWireCommand.h"
#include "fuzz/FuzzCheck.h"

using namespace kestrovane;

// The "cmd" of an automation request: a wire name looked up in the command table.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::text(data, size);
    auto command = enumFromRawValue<AutomationWireCommand>(input);
    if (!command)
        return 0;
    fuzz::require(rawValue(*command) == input, "a command is named by the wire name it was found by");
    fuzz::require(metadata(*command).timeoutSeconds() > 0, "every command that is found has its row with a time limit");
    return 0;
}
