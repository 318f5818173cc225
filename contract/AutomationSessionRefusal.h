#pragma once

#include <string_view>

namespace kestrovane {

// The answer the application gives its own command-line tool when the tool runs as this user but in
// another login session than the application's (over SSH, say, or from a second login). The tool has
// proven to be ours before its session is judged, so it is told why, and the agent is told where to
// run; retrying from the same session can never pass. The tool reports the refusal with these texts.
namespace AutomationSessionRefusal {

inline constexpr std::string_view code = "agent_login_session_mismatch";
inline constexpr std::string_view error
    = "Kestrovane refused the connection: kestrovane-mcp runs in another login session than the Kestrovane desktop.";
inline constexpr std::string_view details
    = "No command was dispatched. Kestrovane takes agents only from the login session its desktop runs in: run the agent in "
      "that desktop's session (from one of its terminals), not over SSH or from another login. Do not retry from this session: "
      "Kestrovane refuses every connection from it the same way.";

}

}
