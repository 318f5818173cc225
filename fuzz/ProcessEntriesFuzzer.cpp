#include "fuzz/FuzzCheck.h"
#include "platform/process/ProcessTable.h"

using namespace kestrovane;

// The "stat" and "status" entries of a connecting peer's /proc folder, given as one input split at its
// first NUL byte. A process controls its own command name, which "stat" holds in parentheses.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::text(data, size);
    const auto split = input.find('\0');
    const std::string_view stat = input.substr(0, split);
    const std::string_view status = split == std::string_view::npos ? std::string_view {} : input.substr(split + 1);
    const pid_t pid = 4242;
    const auto facts = ProcessTable::parse(pid, stat, status);
    if (!facts)
        return 0;
    fuzz::require(facts->pid == pid, "the facts are of the process asked about");
    fuzz::require(facts->startMicroseconds < 1'000'000, "the start's microseconds stay below a second");
    fuzz::require(ProcessTable::parse(pid, stat, status) == facts, "the same texts read the same way");
    return 0;
}
