#pragma once

#include "tests/support/TemporaryDirectory.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrovane::mcp::test {

// An application tree as installed: bin/kestrovane (the kit's test program, which can listen),
// bin/kestrovane-mcp (the tool's file) and bin/kestrovane-mcp-server (the child), the information
// dictionary with the identifier, and the manifest over all of it under the publisher. The path is
// canonical.
struct KitTestTree {
    explicit KitTestTree(std::string_view identifier = "com.velunor.Kestrovane", std::string_view publisherID = "KESTROVANE");

    // Below a folder that only root or this user can change, as every folder above a trusted tree must be.
    kestrovane::test::TemporaryDirectory folder { kestrovane::test::privateFixtureBase() };
    std::filesystem::path path;

    std::filesystem::path program(std::string_view name) const { return path / "bin" / name; }
    std::filesystem::path application() const { return program("kestrovane"); }
    std::filesystem::path tool() const { return program("kestrovane-mcp"); }
    std::filesystem::path child() const { return program("kestrovane-mcp-server"); }
};

// A program's file rewritten with other bytes of the same size, in place (same inode, new times).
void alterInPlace(const std::filesystem::path&);

}
