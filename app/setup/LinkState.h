#pragma once

#include "platform/json/EnumRawValues.h"

#include <string>
#include <sys/stat.h>
#include <utility>

namespace kestrovane::AutomationSetupInstaller {

// The name of the command link setup puts on the search path: the command-line tool's own name. Never
// the application's: a link `kestrovane` in a folder the search path holds first (as Debian's ~/.profile
// puts ~/.local/bin first) would start the tool where a person or the desktop's menu starts the
// application.
inline constexpr std::string_view commandName = "kestrovane-mcp";
// The name earlier set-ups gave the link, which hid the application; a link of that name that is
// setup's own is removed by the next set-up or removal.
inline constexpr std::string_view earlierCommandName = "kestrovane";
// The command program the link leads to, in the install tree's share/kestrovane/.
inline constexpr std::string_view commandProgramName = "kestrovane";
// The application's program in the install tree's bin/.
inline constexpr std::string_view applicationProgramName = "kestrovane";
// The permission bits of a command link setup makes. Linux gives every symbolic link 0777 and has no
// call that changes them, so the bits alone tell nothing; the owner and the link count do.
inline constexpr mode_t commandLinkPermissionBits = 0777;

// What stands at the command path, judged against the command of the running application.
struct LinkState {
    enum class Kind {
        // A link of setup's form into another edition of the application (another channel or
        // identifier); foreignDisplayName is that application's name.
        foreign,
        // Nothing is there.
        missing,
        // The link leads to exactly the running application's command.
        current,
        // The link leads into another copy of this very application, which passes the signature check.
        stale,
        // Anything else: setup must not replace it silently.
        occupied,
    };

    Kind kind = Kind::missing;
    // The other application's display name, for foreign; empty otherwise.
    std::string foreignDisplayName;

    static LinkState foreign(std::string displayName) { return { Kind::foreign, std::move(displayName) }; }
    static LinkState missing() { return { Kind::missing, {} }; }
    static LinkState current() { return { Kind::current, {} }; }
    static LinkState stale() { return { Kind::stale, {} }; }
    static LinkState occupied() { return { Kind::occupied, {} }; }

    bool operator==(const LinkState&) const = default;
};

}

template<>
struct kestrovane::EnumRawValues<kestrovane::AutomationSetupInstaller::LinkState::Kind> {
    using Kind = AutomationSetupInstaller::LinkState::Kind;
    static constexpr std::string_view typeName = "AutomationSetupInstaller.LinkState";
    static constexpr RawValueCase<Kind> cases[] = {
        { Kind::foreign, "foreign" },
        { Kind::missing, "missing" },
        { Kind::current, "current" },
        { Kind::stale, "stale" },
        { Kind::occupied, "occupied" },
    };
};
