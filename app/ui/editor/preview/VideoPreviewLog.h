#pragma once

namespace kestrovane {

class Log;

// The logger of the preview renderer: category "VideoPreview".
const Log& previewLogger();

}
