#pragma once

namespace kestrovane {

class Log;

// The settings panes' log: category "Settings".
const Log& settingsLog();

}
