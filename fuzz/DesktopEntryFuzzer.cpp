#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchFolder.h"
#include "platform/desktop/DesktopEntry.h"
#include "platform/desktop/DesktopKeyFile.h"
#include "platform/desktop/LoginItem.h"

using namespace kestrovane;

// A desktop entry found on the machine: the agent's launcher read by the peer check, or what stands
// at the login item's place in the autostart folder, written by anyone.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::text(data, size);
    const auto keyFile = DesktopKeyFile::parse(input);
    const auto entry = DesktopEntry::parse(input);
    fuzz::require(!entry || keyFile, "an entry is a key file");
    fuzz::require(!entry || keyFile->firstGroup() == "Desktop Entry", "an entry's first group is [Desktop Entry]");
    if (entry) {
        const auto program = entry->program();
        fuzz::require(!program || !program->empty(), "an entry names no empty program");
        if (entry->exec)
            (void)DesktopEntry::firstExecWord(*entry->exec);
    }

    const auto& folder = fuzz::freshScratchFolder();
    const LoginItem item({ folder, "kestrovane", "/usr/bin/kestrovane", "Kestrovane" });
    fuzz::writePrivateFile(item.entryPath(), input);
    const bool enabled = item.isEnabled();
    try {
        item.unregisterItem();
        fuzz::require(!std::filesystem::exists(item.entryPath()), "our entry is removed");
    } catch (const LoginItemError&) {
        fuzz::require(!enabled, "our own entry is never taken for someone else's");
        fuzz::require(test::readFile(item.entryPath()) == input, "someone else's entry is left as it is");
    }
    return 0;
}
