#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrovane::test {

// A fresh folder under the temporary folder, removed with everything in it when the owner goes away.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    // A fresh folder under base instead of the temporary folder.
    explicit TemporaryDirectory(const std::filesystem::path& base);
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return m_path / relative; }

    // Writes bytes to a file below the folder, creating parent folders; returns its path.
    std::filesystem::path write(const std::filesystem::path& relative, std::string_view bytes) const;

private:
    std::filesystem::path m_path;
};

// A folder (mode 0700) for fixtures whose ancestors must not be writable by group or others, which
// the shared temporary folder (mode 1777) always is: beside the running test program, or in the
// user's cache folder when the build tree lies below such a folder.
std::filesystem::path privateFixtureBase();
// The same, preferring the user's cache folder, for a private folder with a Unix socket address (at
// most 103 bytes) a few levels below it.
std::filesystem::path shortPrivateFixtureBase();
// Whether /tmp is what the folder rules count as a safe ancestor: a folder of root with the sticky bit.
bool temporaryFolderIsStickyOfRoot();

std::string readFile(const std::filesystem::path&);
void writeFile(const std::filesystem::path&, std::string_view bytes);

}
