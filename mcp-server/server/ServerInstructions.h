#pragma once

#include <string>

namespace kestrovane::mcpserver::server {

// What the agent is told at initialisation about consent, caption jobs and uncertain outcomes.
const std::string& serverInstructions();

}
