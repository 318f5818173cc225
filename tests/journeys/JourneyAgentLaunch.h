#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kestrovane::test {

// The agent where its installer puts it: a native program named after the agent in the user's
// ~/.local/bin, which only the user can change, with the agent's folder in the home. The journeys'
// agent (JourneyAgentProgram) registers plugins as the agent does and runs its work in the program
// KV_JOURNEY_NODE names. Answers the program's path.
std::filesystem::path installAgentProgram(const std::filesystem::path& home);

// The agent as a person starts it from a terminal that then goes away: it leaves its starter and lives
// on below the system's first process, which makes it the host of its session. Its reports come on the
// descriptor answered (its descriptor 3); -1 when it could not be started.
int startDetached(const std::vector<std::string>& arguments, const std::vector<std::string>& environment);

}
