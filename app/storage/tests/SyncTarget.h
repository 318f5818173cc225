#pragma once

#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

namespace kestrovane::test {

// An entry of a package as its flush meets it.
struct SyncTarget {
    struct RegularFile {
        std::string path; // "project.json", or the managed folder, "/" and the file name
        bool operator==(const RegularFile&) const = default;
    };
    struct ManagedDirectory {
        std::string name;
        bool operator==(const ManagedDirectory&) const = default;
    };
    struct Root {
        bool operator==(const Root&) const = default;
    };

    std::variant<RegularFile, ManagedDirectory, Root> value;

    static SyncTarget regularFile(std::string path) { return { RegularFile { std::move(path) } }; }
    static SyncTarget managedDirectory(std::string name) { return { ManagedDirectory { std::move(name) } }; }
    static SyncTarget root() { return { Root {} }; }

    // The entry of the package that a flushed path names; nothing for a path outside the package.
    static std::optional<SyncTarget> within(const std::filesystem::path& package, const std::filesystem::path& flushed)
    {
        std::error_code error;
        auto root = std::filesystem::weakly_canonical(package, error);
        auto relative = flushed.lexically_relative(error ? package : root);
        if (relative.empty() || *relative.begin() == "..")
            return std::nullopt;
        if (relative == ".")
            return SyncTarget::root();
        if (std::distance(relative.begin(), relative.end()) == 1 && std::filesystem::is_directory(flushed, error))
            return managedDirectory(relative.native());
        return regularFile(relative.generic_string());
    }

    bool operator==(const SyncTarget&) const = default;
};

}
