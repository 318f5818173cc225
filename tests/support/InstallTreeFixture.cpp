#include "tests/support/InstallTreeFixture.h"

#include "platform/codeidentity/InstallTreeManifest.h"
#include "platform/fs/TrustedPath.h"
#include "platform/crypto/Ed25519.h"
#include "platform/crypto/Sha256.h"

#include <fstream>
#include <unistd.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace kestrovane::test {

namespace fs = std::filesystem;

std::string fileContents(const fs::path& file)
{
    // In one buffered copy: character by character, hashing an installed tree took most of a test.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

void replaceFileContents(const fs::path& file, std::string_view bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

namespace {

void put(const fs::path& file, std::string_view bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

}

void writeInstallManifest(const fs::path& tree, std::string_view publisherID)
{
    std::map<std::string, nlohmann::json> files;
    for (const auto& item : fs::recursive_directory_iterator(tree)) {
        if (item.is_symlink() || !item.is_regular_file())
            continue;
        auto relative = fs::relative(item.path(), tree).generic_string();
        if (relative == InstallTreeManifest::manifestPath || relative == InstallTreeManifest::signaturePath)
            continue;
        auto permissions = fs::status(item.path()).permissions();
        files[relative] = { { "path", relative }, { "size", fs::file_size(item.path()) },
            { "executable", (permissions & fs::perms::owner_exec) != fs::perms::none },
            { "sha256", hexString(Sha256::hash(fileContents(item.path()))) } };
    }
    nlohmann::json list = nlohmann::json::array();
    for (auto& [path, entry] : files)
        list.push_back(std::move(entry));
    put(tree / InstallTreeManifest::manifestPath, nlohmann::json { { "publisherID", publisherID }, { "files", list } }.dump());
}

void signInstallManifest(const fs::path& tree, std::string_view privateKeyPem)
{
    auto manifest = fileContents(tree / InstallTreeManifest::manifestPath);
    auto signature = Ed25519::sign(privateKeyPem, { reinterpret_cast<const std::uint8_t*>(manifest.data()), manifest.size() });
    put(tree / InstallTreeManifest::signaturePath, { reinterpret_cast<const char*>(signature.data()), signature.size() });
}

fs::path makeInstallTree(const fs::path& tree, std::string_view identifier, std::string_view channel)
{
    put(tree / "bin/kestrovane", "#!/bin/sh\nexit 0\n");
    fs::permissions(tree / "bin/kestrovane", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
            | fs::perms::others_read | fs::perms::others_exec);
    put(tree / "share/kestrovane/bundle-info.json",
        nlohmann::json { { "CFBundleIdentifier", identifier }, { "KestrovaneDistributionChannel", channel } }.dump());
    put(tree / "share/kestrovane/images/logo.svg", "<svg/>");
    writeInstallManifest(tree);
    return tree;
}

fs::path installProgram(const fs::path& tree, std::string_view name, const fs::path& source)
{
    auto program = tree / "bin" / name;
    fs::create_directories(program.parent_path());
    fs::copy_file(source, program, fs::copy_options::overwrite_existing);
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
            | fs::perms::others_exec);
    writeInstallManifest(tree);
    return program;
}

bool treeIsInTrustedFolders(const std::filesystem::path& tree)
{
    const auto trusted = [](const struct stat& status) { return TrustedPath::isOwnedByRootOrUser(status, ::geteuid()); };
    std::error_code error;
    const auto canonical = std::filesystem::canonical(tree, error);
    return !error && static_cast<bool>(TrustedPath::openFolder(canonical, trusted));
}

}
