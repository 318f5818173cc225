#include "platform/codeidentity/InstallTreeManifest.h"

#include "platform/codeidentity/FileContentIdentity.h"
#include "platform/codeidentity/InstallSigningKey.h"
#include "platform/codeidentity/InstallTreeWalk.h"
#include "platform/codeidentity/KeptByFileIdentity.h"
#include "platform/crypto/Ed25519.h"
#include "platform/crypto/Sha256.h"
#include "platform/json/CodingError.h"
#include "platform/json/JsonNumbers.h"
#include "platform/json/JsonParsing.h"
#include "platform/json/KeyedReader.h"

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

namespace kestrovane::InstallTreeManifest {

namespace {

using Entry = ListedFile;
using Manifest = Listing;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

Sha256Digest decodeDigest(const std::string& text, const std::string& path)
{
    Sha256Digest digest {};
    if (text.size() != digest.size() * 2)
        throw InstallTreeError("The manifest holds a malformed digest: " + path);
    for (std::size_t i = 0; i < digest.size(); ++i) {
        int high = hexValue(text[2 * i]);
        int low = hexValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            throw InstallTreeError("The manifest holds a malformed digest: " + path);
        digest[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return digest;
}

// Every path must stay inside the tree: relative, with no empty, "." or ".." component.
bool isContainedPath(std::string_view path)
{
    if (path.empty() || path.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    while (true) {
        auto end = path.find('/', start);
        auto component = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (component.empty() || component == "." || component == "..")
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

Entry decodeEntry(const nlohmann::json& value, const CodingPath& codingPath)
{
    KeyedReader reader(value, codingPath);
    Entry entry;
    entry.path = reader.readString("path");
    if (!isContainedPath(entry.path))
        throw InstallTreeError("The manifest names a path outside the tree: " + entry.path);
    entry.size = readUInt64(reader.required("size"), reader.pathFor("size"));
    entry.executable = reader.readBool("executable");
    entry.sha256 = decodeDigest(reader.readString("sha256"), entry.path);
    return entry;
}

Manifest decodeManifest(std::string_view bytes)
{
    try {
        auto document = parseJson(bytes);
        KeyedReader reader(document);
        Manifest manifest;
        manifest.publisherID = reader.readString("publisherID");
        if (manifest.publisherID.empty())
            throw InstallTreeError("The manifest names no publisher.");
        manifest.files = readArray(reader.required("files"), reader.pathFor("files"), decodeEntry);
        auto ascending = [](const Entry& a, const Entry& b) { return a.path < b.path; };
        if (std::adjacent_find(manifest.files.begin(), manifest.files.end(), std::not_fn(ascending)) != manifest.files.end())
            throw InstallTreeError("The manifest's files are not sorted, or one is listed twice.");
        return manifest;
    } catch (const CodingError& error) {
        throw InstallTreeError(std::string("The manifest cannot be read: ") + error.what());
    }
}

std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return { reinterpret_cast<const std::uint8_t*>(text.data()), text.size() };
}

void verifySignature(int rootFd, std::string_view manifestBytes, std::string_view publicKeyPem)
{
    auto signature = InstallTreeWalk::readFile(rootFd, signaturePath, Ed25519::signatureSize);
    if (!Ed25519::verify(publicKeyPem, bytesOf(manifestBytes), bytesOf(signature)))
        throw InstallTreeError("The manifest's signature does not verify.");
}

// Decoded and checked whole before any listed file is opened: a hostile manifest costs nothing.
Manifest decodeVerified(int rootFd, std::string_view bytes, std::string_view publicKeyPem)
{
    auto manifest = decodeManifest(bytes);
    if (!publicKeyPem.empty())
        verifySignature(rootFd, bytes, publicKeyPem);
    return manifest;
}

void checkListedFile(int rootFd, const Entry& listed)
{
    struct stat status {};
    FileDescriptor fd;
    try {
        fd = InstallTreeWalk::openFile(rootFd, listed.path, status);
    } catch (const InstallTreeError&) {
        throw InstallTreeError("A file of the manifest is missing or not a regular file: " + listed.path);
    }
    const bool executable = (status.st_mode & S_IXUSR) != 0;
    if (static_cast<std::uint64_t>(status.st_size) != listed.size || executable != listed.executable)
        throw InstallTreeError("A file's size or mode differs from its manifest: " + listed.path);
    try {
        if (Sha256::hashFileDescriptor(fd.get()) != listed.sha256)
            throw InstallTreeError("A file's content differs from its manifest: " + listed.path);
    } catch (const CryptoError&) {
        throw InstallTreeError("A file cannot be read: " + listed.path);
    }
}

// Calls the visitor with every file of the folders where unlisted files are refused.
void visitRefusingFolders(int rootFd, Unlisted unlisted, const InstallTreeWalk::Visitor& visitor)
{
    if (unlisted == Unlisted::refusedAnywhere) {
        InstallTreeWalk::visitFiles(rootFd, visitor);
        return;
    }
    for (std::string_view folder : ownFolders) {
        if (auto fd = InstallTreeWalk::openFolderIfPresent(rootFd, folder))
            InstallTreeWalk::visitFiles(fd.get(), visitor, std::string(folder));
    }
}

std::optional<std::string> firstUnlisted(int rootFd, const Manifest& manifest, Unlisted unlisted)
{
    std::optional<std::string> found;
    visitRefusingFolders(rootFd, unlisted, [&](const std::string& path, int, const struct stat&) {
        if (!found && path != manifestPath && path != signaturePath && !manifest.find(path))
            found = path;
    });
    return found;
}

void checkFiles(int rootFd, const Manifest& manifest, Unlisted unlisted)
{
    if (auto extra = firstUnlisted(rootFd, manifest, unlisted))
        throw InstallTreeError("The tree holds a file its manifest does not list: " + *extra);
    for (const auto& listed : manifest.files)
        checkListedFile(rootFd, listed);
}

}

const ListedFile* Listing::find(std::string_view path) const
{
    auto found = std::lower_bound(files.begin(), files.end(), path, [](const Entry& entry, std::string_view key) { return entry.path < key; });
    return found != files.end() && found->path == path ? &*found : nullptr;
}

std::string_view builtInPublicKey()
{
    return kvInstallSigningPublicKey;
}

namespace {

// The listings of manifests read without a key, by the manifest's identity: a peer check that opens the
// same unchanged manifest on every call takes the listing it decoded before instead of reading and
// parsing the file anew. A manifest rewritten in place or replaced is read again. With a key every read
// checks the signature of the bytes it reads.
using DecodedListings = KeptByFileIdentity<FileContentIdentity, std::shared_ptr<const Listing>, 4>;

DecodedListings& decodedListings()
{
    static DecodedListings listings;
    return listings;
}

}

std::shared_ptr<const Listing> read(int treeFd, int manifestFd, const struct stat& manifestStatus, std::string_view publicKeyPem)
{
    const auto identity = FileContentIdentity::of(manifestStatus);
    if (publicKeyPem.empty()) {
        if (auto known = decodedListings().find(identity))
            return *known;
    }
    auto listing = std::make_shared<const Listing>(decodeVerified(treeFd, InstallTreeWalk::readOpenFile(manifestFd, manifestStatus, manifestPath, maximumManifestSize), publicKeyPem));
    // Kept only when the file was the same one throughout the read.
    struct stat after {};
    if (publicKeyPem.empty() && ::fstat(manifestFd, &after) == 0 && FileContentIdentity::of(after) == identity)
        decodedListings().keep(identity, listing);
    return listing;
}

InstallTreeIdentity verify(const std::filesystem::path& tree, std::string_view publicKeyPem, Unlisted unlisted)
{
    auto root = InstallTreeWalk::openRoot(tree.string());
    const auto bytes = InstallTreeWalk::readFile(root.get(), manifestPath, maximumManifestSize);
    const auto manifest = decodeVerified(root.get(), bytes, publicKeyPem);
    checkFiles(root.get(), manifest, unlisted);
    auto digest = Sha256::hash(bytes);
    return InstallTreeIdentity { .uniqueIdentifier = { digest.begin(), digest.end() }, .teamIdentifier = manifest.publisherID };
}

std::optional<std::string> firstUnlistedFile(const std::filesystem::path& tree)
{
    auto root = InstallTreeWalk::openRoot(tree.string());
    const auto manifest = decodeManifest(InstallTreeWalk::readFile(root.get(), manifestPath, maximumManifestSize));
    return firstUnlisted(root.get(), manifest, Unlisted::refusedAnywhere);
}

}
