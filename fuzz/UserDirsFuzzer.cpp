#include "fuzz/FuzzCheck.h"
#include "platform/paths/Paths.h"

using namespace kestrovane;

// "$XDG_CONFIG_HOME/user-dirs.dirs", which says where screenshots and recordings go by default.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::text(data, size);
    const std::filesystem::path home = "/home/ann";
    for (const char* key : { "XDG_PICTURES_DIR", "XDG_VIDEOS_DIR", "XDG_DESKTOP_DIR" }) {
        const auto folder = Paths::userDirectorySetting(input, key, home);
        if (!folder)
            continue;
        fuzz::require(folder->is_absolute(), "a user folder is an absolute path");
        fuzz::require(folder->lexically_normal() != home.lexically_normal(), "the home folder itself is never a user folder");
        // The last line for a key wins: one more line for it decides alone.
        const std::string overridden = std::string(input) + "\n" + key + "=\"$HOME/Elsewhere\"";
        fuzz::require(Paths::userDirectorySetting(overridden, key, home) == home / "Elsewhere", "the last line for a key wins");
    }
    return 0;
}
