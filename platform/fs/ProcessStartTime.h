#pragma once

#include "platform/fs/FileStatus.h"

namespace kestrovane {

// The wall-clock time this process was loaded, read from the coarse clock that file times are taken
// from. A file whose change time is earlier was last touched by an earlier process; one whose change
// time is not may belong to a writer of this process that is still at work.
FileTime processStartTime();

}
