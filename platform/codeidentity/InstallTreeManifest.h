#pragma once

#include "platform/crypto/Sha256.h"
#include "platform/error/Error.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace kestrovane {

// Why a tree is not ours. The message says what failed (for logs); callers only tell that it failed.
struct InstallTreeError : Error {
    explicit InstallTreeError(const std::string& message)
        : Error("codeidentity.invalidTree", message)
    {
    }
};

// Who an install tree is, as its manifest proves it.
struct InstallTreeIdentity {
    // SHA-256 of the manifest's bytes: two trees that both verify with equal identifiers hold the
    // same files, byte for byte.
    std::vector<std::uint8_t> uniqueIdentifier;
    // The manifest's publisher, never empty.
    std::string teamIdentifier;

    bool operator==(const InstallTreeIdentity&) const = default;
};

// The install tree's manifest, written at install time: every regular file but the manifest and its
// signature, with its size, executable bit and SHA-256, and the publisher. A tree is ours only when it
// holds exactly those files and nothing else (no link, device, FIFO or socket). When a signing key is
// built in, the tree must also carry a raw Ed25519 signature of the manifest's exact bytes; without
// one, the manifest proves the tree complete and unaltered, not who made it.
namespace InstallTreeManifest {

inline constexpr std::string_view manifestPath = "share/kestrovane/install-manifest.json";
inline constexpr std::string_view signaturePath = "share/kestrovane/install-manifest.sig";
inline constexpr std::size_t maximumManifestSize = 4 * 1024 * 1024;

// One file as the manifest lists it.
struct ListedFile {
    std::string path;
    std::uint64_t size = 0;
    bool executable = false;
    Sha256Digest sha256 {};
};

// The manifest's contents: the publisher (never empty) and the files, sorted by path, none twice.
struct Listing {
    std::string publisherID;
    std::vector<ListedFile> files;

    const ListedFile* find(std::string_view path) const;
};

// The PEM Ed25519 public key this build was configured with; empty when none was.
std::string_view builtInPublicKey();

// The manifest of an open tree, read through the manifest's own descriptor, which the caller opened
// and checked (its status given), and decoded, its signature checked when a key is given. The files
// themselves are not looked at. Throws InstallTreeError for every doubt. Callers share what an
// unchanged manifest decoded to; nobody changes it.
std::shared_ptr<const Listing> read(int treeFd, int manifestFd, const struct stat& manifestStatus, std::string_view publicKeyPem = builtInPublicKey());

// Checks the tree against its manifest (and the signature when a key is given), walking it through
// directory descriptors without following any link. Throws InstallTreeError for every doubt.
InstallTreeIdentity verify(const std::filesystem::path& tree, std::string_view publicKeyPem = builtInPublicKey());

}

}
