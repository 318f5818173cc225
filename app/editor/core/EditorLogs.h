#pragma once

namespace kestrovane {

class Log;

// The editor's log categories: construction and editing, saving and opening, and its windows.
namespace EditorLogs {

const Log& editor();
const Log& saveLoad();
// The editor windows: opening, reusing and closing them.
const Log& windowStore();

}

}
