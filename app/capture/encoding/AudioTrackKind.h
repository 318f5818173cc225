#pragma once

namespace kestrovane {

// The two audio tracks a recording segment can have, in their order in the file.
enum class AudioTrackKind { system, microphone };

}
