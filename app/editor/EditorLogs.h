#pragma once

namespace kestrovane {

class Log;

// The editor model's log categories: construction and editing, and saving and opening.
namespace EditorLogs {

const Log& editor();
const Log& saveLoad();

}

}
