#pragma once

#include <filesystem>

namespace kestrovane::test {

// The path that the test runner names in the environment variable `variable`: a program or folder of
// the build tree that a test uses. Such paths are read when the test runs rather than built into the
// program, so that its objects name no folder of the build tree and a clone in another folder finds them
// in the compiler cache. Throws, naming the variable, when it is unset or empty, as when the program runs
// by hand instead of through ctest.
std::filesystem::path environmentPath(const char* variable);

}
