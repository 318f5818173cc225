#pragma once

#include "platform/crypto/Sha256.h"
#include "platform/error/Error.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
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
    // same listed files, byte for byte (and, checked as whole folders, nothing else).
    std::vector<std::uint8_t> uniqueIdentifier;
    // The manifest's publisher, never empty.
    std::string teamIdentifier;

    bool operator==(const InstallTreeIdentity&) const = default;
};

// The install tree's manifest, written at install time: each of Kestrovane's own installed files (its
// programs in bin/, its libraries, share/kestrovane/**, its desktop entry and icons) but the manifest and
// its signature, with its size, executable bit and SHA-256, and the publisher. A tree is ours only when
// every listed file is there as listed, a regular file and no link, and its own folders hold nothing
// else (no unlisted file, link, device, FIFO or socket). When a signing key is built in, the tree must
// also carry a raw Ed25519 signature of the manifest's exact bytes; without one, the manifest proves
// the tree complete and unaltered, not who made it.
//
// Files the manifest does not list are refused only inside Kestrovane's own folders, not anywhere in the
// tree: an install prefix such as /usr, /usr/local or ~/.local is shared, its bin/, lib/ and share/ hold
// other packages' files and the command link set-up puts in bin/, and none of them is ours to vouch for
// or to refuse. What the checks trust is read from listed files only (the programs of bin/, the bundle's
// information), so an unlisted file beside them changes nothing they trust. A folder that is Kestrovane
// alone (a staged update, which replaces the installation whole) is checked as a whole.
namespace InstallTreeManifest {

inline constexpr std::string_view manifestPath = "share/kestrovane/install-manifest.json";
inline constexpr std::string_view signaturePath = "share/kestrovane/install-manifest.sig";
inline constexpr std::size_t maximumManifestSize = 4 * 1024 * 1024;
// The folders of a tree that only Kestrovane installs into; lib/kestrovane/ need not be there.
inline constexpr std::string_view ownFolders[] = { "share/kestrovane", "lib/kestrovane" };

// Where a file the manifest does not list is refused.
enum class Unlisted {
    // Inside the own folders: the tree may be a shared install prefix.
    refusedInOwnFolders,
    // Anywhere: the tree is a folder that holds Kestrovane alone.
    refusedAnywhere,
};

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

// Checks the tree against its manifest (and the signature when a key is given), opening each listed
// file and walking the folders where unlisted files are refused through directory descriptors, without
// following any link. Throws InstallTreeError for every doubt.
InstallTreeIdentity verify(const std::filesystem::path& tree, std::string_view publicKeyPem = builtInPublicKey(),
    Unlisted = Unlisted::refusedInOwnFolders);

// The first file of the tree, anywhere in it, that its manifest does not list; nothing when it holds
// only listed files. Neither the files' contents nor the signature are looked at: this tells whether
// the tree's folder is Kestrovane's alone, not whether the tree is. Throws InstallTreeError when the
// manifest does not read or the tree holds anything but folders and regular files.
std::optional<std::string> firstUnlistedFile(const std::filesystem::path& tree);

}

}
