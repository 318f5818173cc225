#pragma once

#include "app/storage/history/ScreenshotService.h"

namespace kestrovane {

// The screenshot service over the application's shared lease root, executor, worker pool and standard
// preferences, for the shell's own uses of the History folder.
ScreenshotService applicationScreenshotService();

}
