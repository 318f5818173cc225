#pragma once

#include <filesystem>
#include <string>

namespace kestrovane {

// The running system as people name it: the os-release PRETTY_NAME ("Linux" without one) and, in
// parentheses, the kernel release, e.g. "Debian GNU/Linux 12 (bookworm) (6.1.0-18-amd64)".
std::string osVersionDescription();
// From the given os-release file and kernel release; an empty release leaves the parentheses out.
std::string osVersionDescription(const std::filesystem::path& osRelease, const std::string& kernelRelease);

}
