#pragma once

namespace kestrovane::mcp {

// Whose reply is being checked. A live reply answers the request just sent, so a doubt about a mutation
// means it may have taken effect; a recovered result was already settled inside an operation status
// reply, so a doubt only means that reply cannot be trusted.
enum class KestrovaneResponseValidationMode { live, recovered };

}
