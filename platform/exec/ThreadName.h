#pragma once

#include <string>

namespace kestrovane {

// Names the calling thread for debuggers and ps, cut to the 15 bytes a thread name holds; an empty
// name leaves it as it is.
void nameCurrentThread(std::string name);

}
