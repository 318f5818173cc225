#pragma once

#include <string_view>

namespace kestrovane {

// The texts of one refusal the application writes to a peer before it reads its request.
struct AutomationPeerRefusalText {
    std::string_view code;
    std::string_view error;
    std::string_view details;
};

// The only answers the application gives a peer it refuses, both to its own command-line tool, run by
// this user: that no recognised coding-agent program started it, or that it runs in another login
// session than the application's (over SSH, say, or from a second login). Only such a peer is told why:
// it has proven to be ours before its session and its ancestry are looked at, and it must not keep
// retrying what can never pass. Every other refused peer gets no byte. The tool reports the refusals
// with these texts.
namespace AutomationPeerRefusal {

inline constexpr AutomationPeerRefusalText unrecognisedProgram {
    .code = "agent_program_not_recognized",
    .error = "Kestrovane refused the connection: the program that started kestrovane-mcp is not a recognised coding-agent program.",
    .details = "No command was dispatched. The recognised agent programs are listed in share/doc/kestrovane/automation.md, in the folder "
               "Kestrovane is installed in. Do not retry: Kestrovane refuses every connection from this program the same way; start "
               "kestrovane-mcp from a recognised agent instead.",
};

inline constexpr AutomationPeerRefusalText otherLoginSession {
    .code = "agent_login_session_mismatch",
    .error = "Kestrovane refused the connection: kestrovane-mcp runs in another login session than the Kestrovane desktop.",
    .details = "No command was dispatched. Kestrovane takes agents only from the login session its desktop runs in: run the agent in "
               "that desktop's session (from one of its terminals), not over SSH or from another login. Do not retry from this "
               "session: Kestrovane refuses every connection from it the same way.",
};

}

}
