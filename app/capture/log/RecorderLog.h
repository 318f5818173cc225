#pragma once

namespace kestrovane {

class Log;
class MainExecutor;

// The one log category of the screen recorder and of every part of it, so that a recording's lines
// read as one story whichever part wrote them.
const Log& recorderLog();

// The recorder and its parts are confined to the main executor: a debug build stops at a use from
// another thread.
void assertOnRecorderThread(const MainExecutor&);

}
