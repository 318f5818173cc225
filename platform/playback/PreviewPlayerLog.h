#pragma once

namespace kestrovane {

class Log;

// The one logger of the preview player's parts: category "PreviewPlayer".
const Log& previewPlayerLog();

}
