#pragma once

namespace kestrovane {

// How the ancestry walk classifies one ancestor of a peer.
enum class AutomationProcessTrust {
    approvedClient,
    approvedClientAndInteractiveHost,
    approvedSystemIntermediate,
    approvedSameUserIntermediate,
    approvedInteractiveHost,
    approvedSystemRoot,
    untrusted,
};

}
