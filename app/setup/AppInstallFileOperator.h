#pragma once

#include "app/setup/AppInstallProbe.h"
#include "platform/codeidentity/InstallTreeManifest.h"
#include "platform/error/Error.h"
#include "platform/fs/Url.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

namespace kestrovane {

// Copies the running install tree into an Applications folder without ever replacing what is there:
// the location is checked again right before writing, the copy is made in a private staging folder
// beside the destination, proven identical to the verified source, and published with an exclusive
// rename, so a half-written copy is never visible under the final name. Every call blocks on the file
// system; run it off the main thread.
namespace AppInstallFileOperator {

struct Failure : Error {
    enum class Kind { publishFailed, sourceChanged, destinationChanged, invalidSignature, unsafeDirectory };

    explicit Failure(Kind kind, std::int32_t errorNumber = 0);

    Kind kind;
    // The rename's errno, for publishFailed only.
    std::int32_t errorNumber;
};

// Receives the staged copy and throws to refuse it.
using Verification = std::function<void(const Url& staged)>;

// Copies the tree the user saw in the snapshot to its planned, available destination; returns the
// published copy. Throws Failure, or CancellationError when the token asks to stop before the check,
// before the copy or before the rename. The key is the one trees must be signed with (none: unsigned
// trees pass).
Url install(const AppInstallProbe::Snapshot& snapshot, const Url& destination, std::stop_token = {},
    const AppInstallProbe::SystemTables& tables = {}, std::string_view publicKeyPem = InstallTreeManifest::builtInPublicKey());

// The check install runs on the staged copy: the same identity from its information dictionary (both
// absent counts as equal) and a tree that passes its check with exactly the source's signature bytes.
// The copy is a folder of its own, made of every file of the source: both must hold Kestrovane alone,
// an unlisted file anywhere in them refused.
Verification sameTreeAs(std::optional<AppInstallLocation::Identity> identity, std::vector<std::uint8_t> sourceSignature,
    std::string_view publicKeyPem = InstallTreeManifest::builtInPublicKey());

// Copies the tree at `from` to `to` through a staging folder made beside it, runs the verification on
// the staged copy and publishes it only if `to` is still free. Nothing outside the staging folder is
// ever removed, and that only while the parent folder and the staging folder are the ones this call
// made and opened.
Url copyExclusively(const Url& from, const Url& to, const Verification& verify, std::stop_token = {});

// The tree's unique identifier (the SHA-256 of its manifest) once the tree has passed its check, with
// unlisted files refused where told; invalidSignature otherwise.
std::vector<std::uint8_t> signature(const Url& at, std::string_view publicKeyPem = InstallTreeManifest::builtInPublicKey(),
    InstallTreeManifest::Unlisted = InstallTreeManifest::Unlisted::refusedInOwnFolders);

}

}
