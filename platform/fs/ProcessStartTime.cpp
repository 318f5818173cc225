#include "platform/fs/ProcessStartTime.h"

#include <ctime>

namespace kestrovane {

namespace {

FileTime coarseWallClock()
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return { now.tv_sec, now.tv_nsec };
}

// Taken while the library loads, before any code of the process can write a file. Read before that
// (from another library's start-up) it is zero, and then nothing counts as older.
const FileTime loadedAt = coarseWallClock();

}

FileTime processStartTime()
{
    return loadedAt;
}

}
