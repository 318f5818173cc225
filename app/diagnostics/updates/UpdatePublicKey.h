#pragma once

#include <string_view>

namespace kestrovane {

// The PEM Ed25519 key this build checks downloaded updates with (the KV_UPDATE_PUBLIC_KEY setting);
// empty when none was configured, which every build without a feed is.
std::string_view configuredUpdatePublicKey();

}
