#pragma once

#include "platform/fs/FileSystem.h"

#include <span>

namespace kestrovane::ConcurrentSync {

// Flushes every descriptor through the file system's sync, the flushes under way at once on a few
// long-lived threads so that a journaling file system commits them together (ext4 and XFS fold the
// flushes waiting on one transaction into one commit). Returns once every flush has ended, and then
// fails with the error of the first descriptor, in the order given, whose flush failed. A file system
// that does not allow overlapping syncs gets them one after another, in order, stopping at the first
// failure (so does a child forked from a process that had flushed this way).
void syncAll(FileSystem&, std::span<const int> descriptors);

}
