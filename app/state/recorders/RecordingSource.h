#pragma once

namespace kestrovane {

// Which recorder a recording comes from: the screen recorder or the device recorder.
enum class RecordingSource { screen, device };

}
