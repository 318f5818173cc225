#pragma once

namespace kestrovane {

// The fields of the saved video export defaults. The editor keeps the set of them that the user changed
// by hand in the current export sheet session.
enum class VideoExportDefaultField {
    resolution,
    videoQuality,
    gifQuality,
};

}
