#pragma once

#include <string_view>

namespace kestrovane {

// The one answer the application gives a peer it refuses: its own command-line tool, run by this user
// in this login session, that no recognised coding-agent program started. Only such a peer is told why:
// it has proven to be ours before its ancestry is looked at, and it must not keep retrying what can
// never pass. Every other refused peer gets no byte. The tool reports the refusal with these texts.
namespace AutomationPeerRefusal {

inline constexpr std::string_view code = "agent_program_not_recognized";
inline constexpr std::string_view error
    = "Kestrovane refused the connection: the program that started kestrovane-mcp is not a recognised coding-agent program.";
inline constexpr std::string_view details
    = "No command was dispatched. The recognised agent programs are listed in share/doc/kestrovane/automation.md, in the folder "
      "Kestrovane is installed in. Do not retry: Kestrovane refuses every connection from this program the same way; start "
      "kestrovane-mcp from a recognised agent instead.";

}

}
