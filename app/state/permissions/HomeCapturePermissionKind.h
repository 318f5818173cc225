#pragma once

namespace kestrovane {

// The permissions the capture toolbar needs before it offers capture, in the order they are fixed.
enum class HomeCapturePermissionKind { screenRecording, accessibility };

}
