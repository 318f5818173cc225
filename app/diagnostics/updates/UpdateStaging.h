#pragma once

#include <filesystem>
#include <string_view>

namespace kestrovane {

// Unpacks a verified update archive into a staging folder beside the installation and proves the
// result is a whole install tree. Nothing of the archive is run. Only plain folders and regular files
// are written (no links, devices or FIFOs; no absolute names, no ".."; permissions at most 0755), each
// created afresh without following a link; then the staged tree must pass the install manifest check.
namespace UpdateStaging {

// Into InstallTreeSiblings::stagingFolder of the installation: removes what an earlier run left there and unpacks the archive into a fresh folder. Throws
// UpdaterError (stagingFailed) for every doubt, and then leaves no staging folder behind.
std::filesystem::path stage(const std::filesystem::path& archive, const std::filesystem::path& installation, std::string_view manifestPublicKey);

}

}
