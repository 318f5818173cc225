#pragma once

#include <sys/types.h>

namespace kestrovane {

// The process's file-creation mask, read without changing it (umask(2) can only be read by setting
// it, which races with threads creating files). Falls back to 022 where the kernel does not say.
mode_t fileCreationMask();

// A mode for a file the user saves as a document: `requested` narrowed by the creation mask, as
// open(2) would have narrowed it.
mode_t documentModeUnderCreationMask(mode_t requested);

}
