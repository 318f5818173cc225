#pragma once

#include <string_view>

namespace kestrovane {

// Name rules shared by the package reader, the writer's primitives and the managed URL policy. Every
// check fails with ProjectBundleError::invalidSaveDestination before any system call sees the name.
namespace ProjectBundleEntryName {

// A C call would read a name or path only up to a NUL byte and so act on another entry than the
// one checked; no name or path holding one reaches the system.
void requireNoNulByte(std::string_view nameOrPath);

// One entry directly inside a folder: not empty, not "." or "..", no "/", "\" or NUL.
void requireSafeSingleName(std::string_view);

}

}
